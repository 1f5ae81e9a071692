#pragma once
// Stand-ins for the quick-access tests: a desktop whose frontmost application the test sets, and a clipboard that
// records what was copied.

#include <string>
#include <vector>

#include "Session/ApplicationWorkspace.h"
#include "Session/ClipboardAccess.h"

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

}  // namespace drovane::test
