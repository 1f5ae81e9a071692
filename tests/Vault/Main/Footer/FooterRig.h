#pragma once
// A sidebar footer's world: an unlocked vault in a session with a real sync coordinator, an update manager that
// never reaches the network (no background work runs unless a test runs it), and the application's commands
// recorded in place of the shell's. The settings tab is recorded at each command, so a test sees what the settings
// window would have opened on.

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "Main/SidebarFooterModel.h"
#include "Session/ApplicationQuit.h"
#include "Session/FileReveal.h"
#include "SessionRig.h"
#include "Sync/SyncCoordinator.h"
#include "Update/UpdateManager.h"

namespace drovane::test {

// How long a test waits for a window to appear: an X server on a loaded machine may take seconds.
inline constexpr int exposeTimeout = 20000;

struct FooterRig {
    struct Command {
        AppMenu::Action action;
        std::string settingsTab;  // "settingsTab" when the command was given
        bool operator==(const Command&) const = default;
    };
    struct NoQuit : ApplicationQuit {
        void requestQuit(std::function<void(bool)> answer) override { answer(false); }
    };
    struct NoReveal : FileReveal {
        void reveal(const std::filesystem::path&) override {}
    };

    // `updateKey` empty: a build without updates.
    explicit FooterRig(std::string updateKey = {});

    SidebarFooterModel::Services services();
    // Configures syncing into a folder of the rig's home (status idle).
    void configureSync();

    SessionRig rig;
    SyncCoordinator* sync = nullptr;
    NoQuit quit;
    NoReveal reveal;
    std::unique_ptr<UpdateManager> updates;
    std::vector<Command> commands;
    QString hotKeyLabel = QStringLiteral("Ctrl+Alt+Space");
};

}  // namespace drovane::test
