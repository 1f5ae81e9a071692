/*
 * Keeps the whole text in text_ and derives everything painted from the current width: shownFont
 * shrinks the font toward shrinkLimit_, shownText elides in that font, and isElided compares the
 * result with text_. Every change that can alter the cut (text, width, font, shrink limit, tooltip
 * holder) calls showWholeTextWhenCut, so the tooltip follows whether the text is cut.
 */
#include "UI/QuickAccess/ElidedLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "UI/Accessibility/AccessibleElidedLabel.h"
#include "UI/Tips/ToolTips.h"

namespace drovane {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), mode_(mode), alignment_(alignment) {
    // Lets assistive technology see this widget as a label with the whole text.
    AccessibleElidedLabel::installFactory();
    // The height is fixed to one line; only the width gives way.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    // The old text goes into the accessibility text-update event below.
    const QString before = std::exchange(text_, text);
    setAccessibleName(text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, before, text_);
        QAccessible::updateAccessibility(&event);
    }
    updateGeometry();
    update();
    showWholeTextWhenCut();
}

void ElidedLabel::setToolTipHolder(QWidget* holder) {
    // Clears the tooltip of the widget that held it until now, so it keeps no stale text; an
    // unchanged holder is left alone.
    if (QWidget* previous = toolTipHolder_ ? toolTipHolder_.data() : this; previous != holder)
        previous->setToolTip(QString());
    toolTipHolder_ = holder;
    showWholeTextWhenCut();
}

void ElidedLabel::showWholeTextWhenCut() {
    QWidget* holder = toolTipHolder_ ? toolTipHolder_.data() : this;
    const QString tip = isElided() ? text_ : QString();
    // Compared as plain text, so a tooltip already telling the same text is not set again.
    if (ToolTips::plainText(holder->toolTip()) != tip) holder->setToolTip(tip);
}

void ElidedLabel::setColor(std::optional<LiveColor> color) {
    color_ = std::move(color);
    update();
}

void ElidedLabel::setShrinkLimit(double scale) {
    shrinkLimit_ = scale;
    update();
    showWholeTextWhenCut();
}

QFont ElidedLabel::shownFont() const {
    const double natural = QFontMetricsF(font()).horizontalAdvance(text_);
    if (shrinkLimit_ >= 1 || natural <= width()) return font();
    // With a limit of 0.8 and a 200-wide text, a 180-wide label gives scale 0.9; a 100-wide label
    // gives 0.5, held at 0.8, and shownText then elides.
    const double scale = std::max(shrinkLimit_, width() / natural);
    QFont shrunk = font();
    // The theme's fonts are sized in pixels; others in points.
    if (font().pixelSize() > 0)
        shrunk.setPixelSize(std::max(1, int(std::floor(font().pixelSize() * scale))));
    else
        shrunk.setPointSizeF(font().pointSizeF() * scale);
    return shrunk;
}

QString ElidedLabel::shownText() const {
    const QFontMetrics metrics(shownFont());
    // At exactly the width sizeHint asks for, elidedText (measuring in fractions) may still cut the text.
    if (metrics.horizontalAdvance(text_) <= width()) return text_;
    return metrics.elidedText(text_, mode_, width());
}

// Rounded up from the fractional advance: elidedText measures fractions, so a width rounded down would cut the text.
QSize ElidedLabel::sizeHint() const {
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return {width, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A set colour is evaluated at paint time, so it follows palette changes.
    painter.setPen(color_ ? (*color_)() : palette().color(foregroundRole()));
    painter.setFont(shownFont());
    painter.drawText(rect(), alignment_ | Qt::AlignVCenter, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showWholeTextWhenCut();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) showWholeTextWhenCut();
}

}  // namespace drovane
