#pragma once
// An update manager on virtual time and a hand-run executor, talking to the update server's stand-in over TLS, with
// its settings and cache folder in a temporary folder. Records every published state and announcement.

#include <QString>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "ManualExecutor.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Session/ApplicationQuit.h"
#include "Session/FileReveal.h"
#include "Support/TempDir.h"
#include "Support/UpdateServerStandIn.h"
#include "Update/UpdateManager.h"
#include "VirtualScheduler.h"

namespace drovane {

void PrintTo(const UpdateState& state, std::ostream* out);

namespace test {

// One stand-in server for the whole test program, made at the first call (its certificate costs a call of openssl)
// and removed with its folder once the last test is over.
UpdateServerStandIn& updateServer();

// The shell's quit as the tests decide: every request is recorded and answered with `accept`; `onAccept` runs
// first when it accepts (a test's program "ends" there, releasing its instance lock).
struct QuitDouble : ApplicationQuit {
    bool accept = false;
    std::function<void()> onAccept;
    int requests = 0;
    void requestQuit(std::function<void(bool quitting)> answer) override {
        ++requests;
        if (accept && onAccept) onAccept();
        answer(accept);
    }
};

struct RevealDouble : FileReveal {
    std::vector<std::filesystem::path> revealed;
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
};

struct UpdateRig {
    TempDir dir;
    UserDefaults defaults{dir / "config" / "defaults.json"};
    AppSettings settings{defaults};
    VirtualScheduler time;
    ManualExecutor background;
    QuitDouble quit;
    RevealDouble reveal;
    UpdateServerStandIn& server = updateServer();
    std::unique_ptr<UpdateManager> manager;
    std::vector<UpdateState> states;  // every published state, in order
    std::vector<std::pair<QString, QString>> announcements;

    // Clears the server's answers and makes a manager that runs `version` with the server's key.
    explicit UpdateRig(const char* version = "1.0");

    // A manager of `version` with `key` in place of the current one, recording its publications afresh. It runs
    // from `installation` (none: from a build tree) and holds the instance lock `instanceLock`.
    void makeManager(const char* version, std::string key, std::optional<InstallLayout> installation = std::nullopt,
                     std::filesystem::path instanceLock = {});
    std::filesystem::path cacheFolder() const { return dir / "cache"; }
    // Every file under the cache folder.
    std::vector<std::filesystem::path> cachedFiles() const;

    // Runs the waiting background work and delivers its results until none is left, letting the main thread's
    // events (download progress) arrive between the work and its result as they do in the program.
    void runBackground();
    // A manual check that finds `release` on offer, run to its end.
    void offer(const UpdateServerStandIn::Release& release);
};

}  // namespace test
}  // namespace drovane
