#pragma once
// The main window (identifier "main", title "Drovane", 1040 x 680 at first): the lock and create screen whenever
// the session is not unlocked, the workspace while it is, at least 720 x 480. The lock screen is dropped with its
// state as soon as the vault is unlocked, so every lock makes a fresh one. The window-wide state (MainWindowState:
// the menu selection, the search text, the open sheets, the layout preferences) belongs to the window and outlives
// every workspace; leaving the unlocked state clears only the selected item. A failed action of the unlocked window
// shows in a bar over the window's foot (ActionFailureBar) until dismissed, the next action or a lock. Each time the
// window is shown it starts the update checks (only the first start acts); the first time it also hands itself to
// AppParts::welcome. Closing it only hides it; the program keeps running, and the window comes back where it was.
// Its place and size are kept in the settings too (MainWindowFrame), and the next start opens it there, brought
// onto the screens of then, maximised when it was left maximised (un-maximising returns it to its kept place).
// Main thread only.

#include <QWidget>
#include <optional>

#include "App/AppCommands.h"
#include "App/AppEnvironment.h"
#include "App/AppParts.h"
#include "Main/MainWindowState.h"
#include "Session/Scheduler.h"

class QVBoxLayout;

namespace drovane {

class ActionFailureBar;

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* identifier = "main";
    static constexpr QSize defaultSize{1040, 680};
    static constexpr QSize minimumSize{720, 480};

    MainWindow(const AppEnvironment& environment, const AppParts& parts, AppCommands::Perform perform,
               QWidget* parent = nullptr);

    // What the window shows now: the lock screen or the workspace.
    QWidget* content() const { return content_; }
    bool showsLockScreen() const { return showsLockScreen_; }
    // Over the window's foot while an action of the unlocked window has failed.
    ActionFailureBar* failureBar() const { return failureBar_; }
    AppCommands& commands() const { return *commands_; }
    MainWindowState& state() const { return *state_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void follow();
    void replaceContent(QWidget* content, bool lockScreen);
    // The frame kept for the next start (MainWindowFrame): a moment after the person stops moving or resizing the
    // window, and when it closes.
    void keepFrameSoon();
    void keepFrame();

    AppEnvironment environment_;
    AppParts parts_;
    AppCommands::Perform perform_;
    AppCommands* commands_;
    MainWindowState* state_;
    QWidget* stage_;  // holds the content, so that the welcome scales whichever content is shown
    QVBoxLayout* layout_;
    bool shownBefore_ = false;
    std::optional<QRect> placement_;  // where the window was when it was closed
    ScheduledCall pendingFrame_;
    QWidget* content_ = nullptr;
    bool showsLockScreen_ = false;
    ActionFailureBar* failureBar_ = nullptr;
};

}  // namespace drovane
