/*
 * Builds the fixed-size status area as a vertical stack of a centred busy indicator and a
 * plain-text error label, both hidden until showStatus decides which, if either, appears. The
 * error text goes through fittedLines, which lays it out with QTextLayout at the area's width and
 * keeps at most maximumLines lines. The accessible name always keeps the whole error, uncut.
 */
#include "UI/Unlock/UnlockStatus.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

#include "UI/Theme/BusyIndicator.h"
#include "UI/Theme/Theme.h"

namespace drovane {

UnlockStatus::UnlockStatus(QWidget* parent) : QWidget(parent) {
    setFixedSize(width, height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    indicator_ = new BusyIndicator;
    layout->addWidget(indicator_, 0, Qt::AlignCenter);
    error_ = new QLabel;
    error_->setTextFormat(Qt::PlainText);
    error_->setFont(Theme::caption());
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);  // the lines are already fitted; this only keeps the label to the area's width
    layout->addWidget(error_);
    indicator_->hide();
    error_->hide();
    applyColours();
}

void UnlockStatus::showStatus(bool busy, const std::optional<QString>& error) {
    indicator_->setVisible(busy);
    // Busy wins: with both busy and an error, only the indicator shows and the label is emptied.
    const bool showsError = !busy && error.has_value();
    error_->setVisible(showsError);
    error_->setText(showsError ? fittedLines(*error, error_->font(), width, maximumLines) : QString());
    error_->setAccessibleName(showsError ? *error : QString());
}

QString UnlockStatus::fittedLines(const QString& text, const QFont& font, double width, int lines) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList fitted;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With lines of 2, the first layout line is kept as laid out and the second takes
        // everything after it. With lines of 0 or less, lines - 1 is never reached, so every line
        // is kept and none is elided.
        if (fitted.size() == lines - 1) {
            // The last line allowed takes the rest of the text, cut short when it does not fit.
            const QString rest = text.mid(line.textStart()).simplified();
            // simplified() turns the rest's line breaks and runs of spaces into single spaces, so
            // elidedText measures it as one line.
            fitted << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // trimmed() drops the space left at the wrap point.
        fitted << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return fitted.join(QLatin1Char('\n'));
}

void UnlockStatus::applyColours() { Theme::setTextColor(error_, &Theme::red); }

}  // namespace drovane
