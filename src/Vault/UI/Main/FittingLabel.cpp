/*
 * Paints one line of text that first scales its font down to fit the width, then elides it if it
 * still does not fit. The size hint uses the full-size font, so the layout asks for the whole
 * text.
 */
#include "UI/Main/FittingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "UI/Theme/Theme.h"

namespace drovane {

FittingLabel::FittingLabel(const QFont& font, double minimumScale, QWidget* parent)
    : QWidget(parent), font_(font), minimumScale_(minimumScale) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittingLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FittingLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

QFont FittingLabel::shownFont() const {
    const double natural = QFontMetricsF(font_).horizontalAdvance(text_);
    // Text that fits, and empty text, keep the full font; the second test also avoids dividing by
    // zero.
    if (natural <= width() || natural <= 0) return font_;
    QFont font = font_;
    // For example, text 200 wide in 150 gives a scale of 0.75, but with minimumScale 0.8 it uses
    // 0.8, and shownText then elides what is left.
    font.setPointSizeF(font_.pointSizeF() * std::max(minimumScale_, width() / natural));
    return font;
}

QString FittingLabel::shownText() const {
    return QFontMetricsF(shownFont()).elidedText(text_, Qt::ElideRight, width());
}

QSize FittingLabel::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

void FittingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(shownFont());
    // With no colour set, the theme's primary colour is read at paint time.
    painter.setPen(color_.isValid() ? color_ : Theme::primary());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace drovane
