#pragma once
// The borderless popup window of MenuPanelController: a Qt popup (it takes the keyboard and closes when the user
// clicks elsewhere) showing a card with a rounded popover background (radius 12) and a 0.5-point separator border
// drawn above its content, with a soft shadow around it (or a cut outline without compositing, see FloatingCard).
// Losing it for any reason (an outside click, being hidden, the application losing the keyboard) and Escape run
// onDismiss. The application losing the keyboard before the panel ever had it is not the person leaving but the late
// news of an earlier window's loss (the popup closed just before, on a slow X server): the panel stays then.

#include <functional>

#include "UI/Theme/FloatingCard.h"

namespace drovane {

class MenuPanel : public FloatingCard {
    Q_OBJECT
  public:
    static constexpr double cornerRadius = 12;
    static constexpr double borderWidth = 0.5;
    static constexpr SoftShadow shadow{0.22, 10, {0, 4}};

    // `content` becomes the card's only child, filling it. The panel is cut or shadowed as the screen is composited
    // at this moment.
    MenuPanel(QWidget* content, QWidget* parentWindow);

    std::function<void()> onDismiss;
    QWidget* content() const { return content_; }
    // The panel's fill, nearly opaque over what lies behind it.
    static QColor surfaceFill();

  protected:
    QColor surfaceColor() const override { return surfaceFill(); }
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void runOnDismiss();

    QWidget* content_;
    bool hadKeyboard_ = false;
};

}  // namespace drovane
