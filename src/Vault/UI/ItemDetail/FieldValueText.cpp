#include "UI/ItemDetail/FieldValueText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace drovane {

namespace {

QTextOption wrapping() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

struct Line {
    int start;  // in the whole text
    int length;
};

// The lines `text` takes at `width`, each paragraph (ended by a line feed) laid out on its own as the document
// does.
std::vector<Line> linesOf(const QString& text, const QFont& font, int width) {
    std::vector<Line> lines;
    int start = 0;
    for (;;) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = int(text.size());
        if (end == start) {
            lines.push_back({start, 0});
        } else {
            QTextLayout layout(text.mid(start, end - start), font);
            layout.setTextOption(wrapping());
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                lines.push_back({start + line.textStart(), line.textLength()});
            }
            layout.endLayout();
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

FieldValueText::FieldValueText(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // A value without blanks must not widen the page and push the row's buttons out of it. The height comes from
    // the width the layout gives (height for width), not from a hint made at the width before.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FieldValueText::setValue(const QString& text, int lineLimit) {
    if (text == text_ && lineLimit == lineLimit_) return;
    text_ = text;
    lineLimit_ = lineLimit;
    layOutAnew();
}

int FieldValueText::lineCountAt(int width) const { return int(linesOf(text_, font(), std::max(1, width)).size()); }

QString FieldValueText::shownAt(int width) const {
    if (lineLimit_ <= 0 || width <= 0) return text_;
    const std::vector<Line> lines = linesOf(text_, font(), width);
    if (int(lines.size()) <= lineLimit_) return text_;
    // The first lines as they are; the last one takes the rest of the value, cut short with an ellipsis, and starts
    // a line of its own even where the shortened rest would fit after the line before.
    const int lastStart = lines[size_t(lineLimit_ - 1)].start;
    QString rest = text_.mid(lastStart);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString head = text_.left(lastStart);
    const QString tail = QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width - 1);
    if (head.isEmpty() || head.endsWith(QLatin1Char('\n'))) return head + tail;
    return head + QChar(QChar::LineSeparator) + tail;
}

int FieldValueText::heightForWidth(int width) const {
    if (width == cachedWidth_) return cachedHeight_;
    QTextDocument measure;
    measure.setDocumentMargin(0);
    measure.setDefaultFont(font());
    measure.setDefaultTextOption(wrapping());
    measure.setPlainText(shownAt(width));
    measure.setTextWidth(width);
    cachedWidth_ = width;
    cachedHeight_ = std::max(QFontMetrics(font()).height(), int(std::ceil(measure.size().height())));
    return cachedHeight_;
}

QSize FieldValueText::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 20 * QFontMetrics(font()).averageCharWidth();
    return QSize(width, heightForWidth(width));
}

QSize FieldValueText::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).height()); }

void FieldValueText::layOut() {
    const bool wasElided = isElided();
    const QString shown = shownAt(viewport()->width());
    if (shown != shown_ || document()->isEmpty() != shown.isEmpty()) {
        shown_ = shown;
        setPlainText(shown_);
        verticalScrollBar()->setValue(0);
    }
    if (isElided() != wasElided) emit elisionChanged();
}

void FieldValueText::layOutAnew() {
    cachedWidth_ = -1;
    shown_.clear();
    setPlainText(QString());
    layOut();
    updateGeometry();
}

void FieldValueText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    layOut();
}

void FieldValueText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) layOutAnew();
}

void FieldValueText::wheelEvent(QWheelEvent* event) {
    // Nothing here scrolls: the page under it does.
    event->ignore();
}

}  // namespace drovane
