#pragma once
// The quick-access panel's window as its controller drives it. The program's is UI/QuickAccess/QuickAccessPanel;
// tests of the logic use a stand-in. Main thread only.

namespace drovane {

class QuickAccessWindow {
  public:
    virtual ~QuickAccessWindow() = default;

    // Places the panel at its standard position, shows it above other windows and gives it the keyboard.
    virtual void present() = 0;
    // Hides the panel; nothing when it is hidden. However the panel is hidden (this call, Esc, losing the keyboard
    // to another window), the window then reports it with QuickAccessController::panelDidHide().
    virtual void dismiss() = 0;
    virtual bool isPresented() const = 0;
};

}  // namespace drovane
