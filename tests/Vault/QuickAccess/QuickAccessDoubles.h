#pragma once
// Stand-ins for the quick-access tests: a desktop whose frontmost application the test sets, a clipboard that
// records what was copied, and quick access installed over a test's session with both.

#include <QCoreApplication>
#include <functional>
#include <string>
#include <vector>

#include "FakeClipboard.h"
#include "QuickAccess/QuickAccessController.h"
#include "Session/ApplicationWorkspace.h"
#include "Session/Clipboard.h"
#include "Session/ClipboardAccess.h"
#include "SessionRig.h"
#include "UI/QuickAccess/QuickAccessInstallation.h"

namespace drovane::test {

inline RunningApplication application(std::string desktopID, std::string name, int64_t processID = 77) {
    RunningApplication app;
    app.processID = processID;
    app.desktopID = std::move(desktopID);
    app.name = std::move(name);
    app.window = uint64_t(processID) * 10;
    return app;
}

// The desktop as the controller sees it; it notes each question so the test can check the order of events.
class ScriptedWorkspace : public ApplicationWorkspace {
  public:
    bool isAvailable() override { return true; }
    std::optional<RunningApplication> frontmostApplication() override {
        events.push_back("frontmost");
        return frontmost;
    }
    std::vector<RunningApplication> runningApplications() override { return {}; }
    bool activate(const RunningApplication&) override { return true; }

    std::optional<RunningApplication> frontmost;
    std::vector<std::string> events;
};

class RecordingClipboard : public ClipboardAccess {
  public:
    void putConcealedText(const QString& copied) override {
        text = copied;
        ours = true;
        ++copies;
    }
    bool holdsOurCopy() const override { return ours; }
    void clear() override {
        text.clear();
        ours = false;
    }
    QString text;
    bool ours = false;
    int copies = 0;
};

// Quick access as the program installs it, over the started session of `sessions`: the frontmost application is
// the workspace's (none unless the test sets one) and copies go to a fake clipboard on the rig's virtual time.
// Declare it after the session's rig, which must outlive it.
//
//     SessionRig rig;
//     QuickAccessRig quickAccess{startedWithDefaultVault(rig)};
//     quickAccess.controller.show();
class QuickAccessRig {
  public:
    explicit QuickAccessRig(SessionRig& sessions, std::function<void()> openMainWindow = {})
        : clipboard(clipboardAccess, sessions.time),
          installation(controller, {.session = sessions.session(),
                                    .clipboard = clipboard,
                                    .settings = sessions.settings,
                                    .scheduler = sessions.time,
                                    .openMainWindow = std::move(openMainWindow)}) {}

    QuickAccessPanel& panel() const { return installation.panel(); }
    QuickAccessModel& model() const { return installation.model(); }

    ScriptedWorkspace workspace;
    QuickAccessController controller{workspace, QCoreApplication::applicationPid()};
    FakeClipboard clipboardAccess;
    Clipboard clipboard;
    QuickAccessInstallation installation;
};

// `rig` with a locked vault in the default workspace and its session started.
inline SessionRig& startedWithDefaultVault(SessionRig& rig) {
    rig.makeVault(rig.defaultVault());
    rig.start();
    return rig;
}

}  // namespace drovane::test
