#pragma once
// The application's scroll bars: thin overlay scrollers with no track and no arrows, a rounded pill 4 points thick
// (alpha 0.2 of the text colour) that grows to 7 points (alpha 0.34) while the pointer is over the bar. Installed
// once for the whole application as a proxy of the platform style, so every scroll area, hand-made or not, gets it.
// Every bar reports a width of 12 so layouts reserve the same room everywhere.

#include <QProxyStyle>
#include <optional>

namespace drovane {

class RoundedScroller : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int width = 12;
    static constexpr double thinThickness = 4;
    static constexpr double hoverThickness = 7;
    static constexpr double edgeInset = 3;
    static constexpr double endInset = 2;

    // Wraps `base` (owned), or the current application style's kind when null.
    explicit RoundedScroller(QStyle* base = nullptr);

    // Makes it the application's style (once; later calls do nothing).
    static void install();

    // The pill drawn for a knob: absent for an empty knob. `bounds` is the bar's rectangle.
    static std::optional<QRectF> knobPill(const QRectF& bounds, const QRectF& knob, bool hovering);
    static double knobAlpha(bool hovering) { return hovering ? 0.34 : 0.2; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

}  // namespace drovane
