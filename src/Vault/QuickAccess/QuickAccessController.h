#pragma once
// The one controller of the quick-access panel: it remembers the application that was in front when the panel was
// called up (before the panel takes the keyboard), then shows the panel and announces the showing (didShow), which
// resets the panel's content (QuickAccessModel). The hot key, the tray menu and the main window's menu call
// toggle(). Main thread only.
//
// The remembered application is the target of auto-type and ranks the search (its desktop-file id is what items list
// among their linked applications). This program itself is never remembered: calling the panel up while one of its
// own windows is in front leaves no application.

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "Session/ApplicationWorkspace.h"

namespace drovane {

class QuickAccessWindow;

class QuickAccessController : public QObject {
    Q_OBJECT
  public:
    // `workspace` tells which application is in front; `ownProcessID` is this program's. The workspace must outlive
    // the controller.
    QuickAccessController(ApplicationWorkspace& workspace, int64_t ownProcessID, QObject* parent = nullptr);

    // The program's controller over the desktop's workspace, made on first use and kept for the life of the
    // process. Defined in the application library (UI/QuickAccess/QuickAccessInstall.cpp), which knows the desktop.
    static QuickAccessController& shared();

    // Hands the controller its panel, once (a second call is ignored). The window must outlive the controller or be
    // handed in for the life of the program.
    void install(QuickAccessWindow& window);
    QuickAccessWindow* panel() const { return panel_; }

    // The application in front at the last showing, unless it was this program; overwritten by every showing.
    const std::optional<RunningApplication>& frontmostApp() const { return frontmostApp_; }
    // Its desktop-file id; nullopt without an application or when it has none.
    std::optional<std::string> frontmostBundleID() const;

    // Remembers the application in front, presents the panel and emits didShow. Nothing before install().
    void show();
    // Hides the panel; the remembered application stays.
    void hide();
    // hide() when the panel is shown, else show().
    void toggle();

    // Called by the window whenever the panel has been hidden, by whatever means; emits didHide.
    void panelDidHide();

  signals:
    // After every show(), with the panel on screen and the application remembered.
    void didShow();
    // After every hiding of the panel.
    void didHide();

  private:
    ApplicationWorkspace& workspace_;
    int64_t ownProcessID_;
    QuickAccessWindow* panel_ = nullptr;
    std::optional<RunningApplication> frontmostApp_;
};

}  // namespace drovane
