/*
 * Draws every scroll bar as a rounded pill over the content, with no track and no arrows, as a
 * proxy over a platform style. subControlRect lays the knob out along the whole bar, sized by the
 * page step, and reports the page areas on either side of it for clicks. drawComplexControl asks
 * subControlRect for the knob, shrinks it with knobPill to a thin pill hugging the trailing or
 * bottom edge, and fills it with the theme's primary colour at knobAlpha. polish turns on hover
 * tracking, so the State_MouseOver that thickens the pill reaches drawing.
 */
#include "UI/Scrollers/RoundedScroller.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "UI/Theme/Theme.h"

namespace drovane {

// With no base, a fresh style of the current application style's kind is made by name, or Fusion
// when no application style exists yet.
RoundedScroller::RoundedScroller(QStyle* base)
    : QProxyStyle(base ? base : QStyleFactory::create(QApplication::style() ? QApplication::style()->name() : QStringLiteral("Fusion"))) {}

void RoundedScroller::install() {
    // Later calls return here, so the installed proxy is never wrapped in another.
    if (qobject_cast<RoundedScroller*>(QApplication::style())) return;
    QApplication::setStyle(new RoundedScroller());
}

std::optional<QRectF> RoundedScroller::knobPill(const QRectF& bounds, const QRectF& knob, bool hovering) {
    if (knob.isEmpty()) return std::nullopt;
    const double t = hovering ? hoverThickness : thinThickness;
    // A bar no wider than it is high counts as vertical. For a bar 12 wide from x 0, not hovering:
    // t is 4, so the pill runs from x 5 to 9, 3 clear of the edge. A knob 30 high gives a pill 26
    // high, and a knob 5 high still gives 4, so its rounded ends meet.
    if (bounds.width() <= bounds.height()) {
        return QRectF(bounds.right() - t - edgeInset, knob.top() + endInset, t, std::max(knob.height() - 2 * endInset, t));
    }
    return QRectF(knob.left() + endInset, bounds.bottom() - t - edgeInset, std::max(knob.width() - 2 * endInset, t), t);
}

int RoundedScroller::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent) return width;
    if (metric == PM_ScrollBarSliderMin) return 20;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int RoundedScroller::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    // Overlay scrollers: scroll areas lay the bars over their content.
    if (hint == SH_ScrollBar_Transient) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect RoundedScroller::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                      const QWidget* widget) const {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !slider) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect bounds = slider->rect;
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const int length = horizontal ? bounds.width() : bounds.height();
    // No arrows: the groove is the whole bar.
    const int range = slider->maximum - slider->minimum;
    int knobLength = length;
    if (range > 0) {
        // The knob takes the share of the bar that one page is of all the content. With length
        // 200, range 300 and page step 100: 200 × 100 / 400 = 50. The 64-bit product keeps long
        // bars with large page steps from overflowing, and the clamp keeps the knob at 20 or more
        // unless the bar itself is shorter.
        knobLength = int(qint64(length) * slider->pageStep / (range + slider->pageStep));
        knobLength = std::clamp(knobLength, std::min(pixelMetric(PM_ScrollBarSliderMin, option, widget), length), length);
    }
    // The knob travels over the length it leaves free. In the example above, a position of 150 out
    // of 300 puts its start at 75 of the 150 free.
    const int knobStart =
        range > 0 ? sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition, length - knobLength,
                                            slider->upsideDown)
                  : 0;
    switch (sub) {
        case SC_ScrollBarSlider:
            return horizontal ? QRect(bounds.left() + knobStart, bounds.top(), knobLength, bounds.height())
                              : QRect(bounds.left(), bounds.top() + knobStart, bounds.width(), knobLength);
        case SC_ScrollBarGroove: return bounds;
        // The page areas before and after the knob receive the clicks that page the content.
        case SC_ScrollBarSubPage:
            return horizontal ? QRect(bounds.left(), bounds.top(), knobStart, bounds.height())
                              : QRect(bounds.left(), bounds.top(), bounds.width(), knobStart);
        case SC_ScrollBarAddPage: {
            const int end = knobStart + knobLength;
            return horizontal ? QRect(bounds.left() + end, bounds.top(), length - end, bounds.height())
                              : QRect(bounds.left(), bounds.top() + end, bounds.width(), length - end);
        }
        // Any other sub-control, the arrows among them, gets an empty rectangle, so there is
        // nothing to hit or draw.
        default: return {};
    }
}

void RoundedScroller::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // No track: only the knob, and nothing at all when the content fits.
    if (slider->maximum <= slider->minimum) return;
    const bool hovering = slider->state & State_MouseOver;
    const QRectF knob(subControlRect(control, option, SC_ScrollBarSlider, widget));
    const auto pill = knobPill(QRectF(slider->rect), knob, hovering);
    if (!pill) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor colour = Theme::primary();
    colour.setAlphaF(float(knobAlpha(hovering)));
    painter->setBrush(colour);
    // Half the shorter side as radius makes both ends of the pill semicircles.
    const double radius = std::min(pill->width(), pill->height()) / 2;
    painter->drawRoundedRect(*pill, radius, radius);
    painter->restore();
}

// Without WA_Hover the bar gets no hover repaints, and the pill would keep its thin width while
// the pointer is over it.
void RoundedScroller::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Hover changes must repaint the bar.
    if (qobject_cast<QScrollBar*>(widget)) widget->setAttribute(Qt::WA_Hover);
}

}  // namespace drovane
