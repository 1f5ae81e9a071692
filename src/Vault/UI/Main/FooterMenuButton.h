#pragma once
// The sidebar footer's menu button: the application's icon (28 points) with the sync status dot (9 points, a
// 2-point ring of the window colour inside its edge) at its lower trailing corner, moved 2 points right and down.
// A plain button without chrome, with the pointing hand. The widget is 32 points square so the dot that hangs over
// the icon's corner is not cut; the icon lies 2 points in from the top and leading edges. Main thread only.

#include <QColor>

#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class FooterMenuButton : public AnimatedButton {
    Q_OBJECT
  public:
    static constexpr int iconSize = 28;
    static constexpr int dotSize = 9;
    static constexpr int dotRing = 2;
    static constexpr int dotOffset = 2;
    static constexpr int side = iconSize + 2 * dotOffset;

    explicit FooterMenuButton(QWidget* parent = nullptr);

    const QColor& dotColor() const { return dotColor_; }
    void setDotColor(const QColor& color);
    // Where the icon and the dot are drawn.
    static QRectF iconRect();
    static QRectF dotRect();

    QSize sizeHint() const override { return {side, side}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor dotColor_;
};

}  // namespace drovane
