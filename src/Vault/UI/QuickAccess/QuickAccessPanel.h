#pragma once
// The quick-access panel: a floating card 620 points wide (radius 16, the material's colour, opaque, with a hairline
// border) above every other window, showing the search face while the vault is unlocked and the locked face
// otherwise. Shown, it takes the keyboard; it hides itself on Esc and when another window takes the keyboard (a
// click elsewhere) and keeps it for keyboardLossMilliseconds, and reports every hiding to its controller. Its height
// follows its content; it is placed centred horizontally on the primary screen's available area with its centre at
// 62% of that area's height from the bottom, anew at every showing. Screen capture follows "allowScreenCapture". Main
// thread only.

#include "QuickAccess/QuickAccessWindow.h"
#include "UI/Theme/FloatingCard.h"

class QTimer;

namespace drovane {

class QuickAccessController;
class QuickAccessLockedFace;
class QuickAccessModel;
class QuickAccessSearchFace;

class QuickAccessPanel : public FloatingCard, public QuickAccessWindow {
    Q_OBJECT
  public:
    static constexpr int cardWidth = 620;
    static constexpr double radius = 16;
    static constexpr int keyboardLossMilliseconds = 300;

    QuickAccessPanel(QuickAccessModel& model, QuickAccessController& controller);

    QuickAccessSearchFace* searchFace() const { return search_; }
    QuickAccessLockedFace* lockedFace() const { return locked_; }

    // The card's place on a screen whose available area is `available` (y downwards), for a card of `size`.
    static QRect standardPlacement(const QRect& available, const QSize& size);
    // The card's opaque fill, under its rows and hints.
    static QColor surfaceFill();

    void present() override;
    void dismiss() override;
    bool isPresented() const override;

  protected:
    QColor surfaceColor() const override { return surfaceFill(); }
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The height the shown face asks for now.
    int contentHeight();
    void refresh();
    void placeAtStandardPosition();
    // The search field, the master-password field, or before the first vault the button to the main window.
    QWidget* focusTarget() const;
    void takeFocus();

    QuickAccessModel& model_;
    QuickAccessController& controller_;
    QuickAccessSearchFace* search_;
    QuickAccessLockedFace* locked_;
    QTimer* keyboardLost_;
    bool wasActive_ = false;
    const QWidget* shownFocusTarget_ = nullptr;
};

}  // namespace drovane
