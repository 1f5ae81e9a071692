#pragma once
// The quick-access panel as the shell sees it: built hidden once at launch, shown or hidden by the hot key and the
// tray menu's first entry. Main thread only.

namespace drovane {

class QuickAccessService {
  public:
    virtual ~QuickAccessService() = default;

    virtual bool isPanelVisible() const = 0;
    // Shows the panel in front of the current application.
    virtual void show() = 0;
    virtual void hide() = 0;
};

}  // namespace drovane
