#include "UI/Theme/WrappingLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <cmath>
#include <vector>

#include "UI/Tips/ToolTips.h"

namespace drovane {

namespace {

// Lays `text` out in lines of `width`, at most `lineLimit` of them (0: no limit), the last one then ending in an
// ellipsis where the text goes on, and returns its height; draws it too when a painter is given, and tells what it
// shows when `shown` is given.
int layOut(const QString& text, const QFont& font, int width, int lineLimit, QPainter* painter = nullptr,
           QString* shown = nullptr) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Given the width sizeHint asks for (its advance rounded up), the layout's own measure may still find the text a
    // fraction too wide and break its last word anywhere: a text that fits the rounded width takes one line.
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    const qreal lineWidth = std::ceil(natural) <= width ? natural + 1 : qreal(std::max(1, width));
    layout.beginLayout();
    std::vector<QTextLine> lines;
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        lines.push_back(line);
    }
    layout.endLayout();
    const bool cut = lineLimit > 0 && int(lines.size()) > lineLimit;
    if (!cut) {
        if (painter) layout.draw(painter, QPointF(0, 0));
        if (shown) *shown = text;
        return int(std::ceil(height));
    }
    const QTextLine& last = lines[size_t(lineLimit - 1)];
    for (int index = 0; index < lineLimit - 1; ++index)
        if (painter) lines[size_t(index)].draw(painter, QPointF(0, 0));
    const QFontMetricsF metrics(font);
    const QString tail = metrics.elidedText(text.mid(last.textStart()), Qt::ElideRight, std::max(1, width));
    if (painter) {
        painter->setFont(font);
        painter->drawText(QPointF(0, last.y() + last.ascent()), tail);
    }
    if (shown) *shown = text.left(last.textStart()) + tail;
    return int(std::ceil(last.y() + last.height()));
}

}  // namespace

WrappingLabel::WrappingLabel(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingLabel::setLineLimit(int lines) {
    if (lines == lineLimit_) return;
    lineLimit_ = lines;
    updateGeometry();
    update();
}

QString WrappingLabel::shownText() const {
    QString shown;
    layOut(text_, font(), width(), lineLimit_, nullptr, &shown);
    return shown;
}

void WrappingLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize WrappingLabel::sizeHint() const {
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return {width, fontMetrics().height()};
}

QSize WrappingLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

int WrappingLabel::heightForWidth(int width) const {
    if (text_.isEmpty()) return fontMetrics().height();
    return std::max(fontMetrics().height(), layOut(text_, font(), width, lineLimit_));
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layOut(text_, font(), width(), lineLimit_, &painter);
}

bool WrappingLabel::event(QEvent* event) {
    // A text cut short at its line limit reads whole under the pointer.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text_) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ToolTips::fitted(text_), this);
        return true;
    }
    return QWidget::event(event);
}

void WrappingLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace drovane
