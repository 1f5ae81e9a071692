#include "UI/QuickAccess/ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace drovane {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), mode_(mode), alignment_(alignment) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    setToolTip(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

QString ElidedLabel::shownText() const {
    // At exactly the width sizeHint asks for, elidedText (measuring in fractions) may still cut the text.
    if (fontMetrics().horizontalAdvance(text_) <= width()) return text_;
    return fontMetrics().elidedText(text_, mode_, width());
}

// Rounded up from the fractional advance: elidedText measures fractions, so a width rounded down would cut the text.
QSize ElidedLabel::sizeHint() const {
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return {width, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), alignment_ | Qt::AlignVCenter, shownText());
}

}  // namespace drovane
