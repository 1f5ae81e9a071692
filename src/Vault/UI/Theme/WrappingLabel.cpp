#include "UI/Theme/WrappingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace drovane {

namespace {

// Lays `text` out in lines of `width` and returns its height; draws it too when a painter is given.
int layOut(const QString& text, const QFont& font, int width, QPainter* painter = nullptr) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter) layout.draw(painter, QPointF(0, 0));
    return int(std::ceil(height));
}

}  // namespace

WrappingLabel::WrappingLabel(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
    return std::max(fontMetrics().height(), layOut(text_, font(), width));
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layOut(text_, font(), width(), &painter);
}

void WrappingLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace drovane
