// The tray menu and the windows' commands in every state of the session, the updater and the sync configuration.

#include <gtest/gtest.h>

#include "Shell/AppMenu.h"

namespace drovane::test {
namespace {

using Action = AppMenu::Action;
using Entry = AppMenu::Entry;
using State = VaultSession::State;

// Builds an offer from the parsed version, so the tray label shows that parsed form rather than
// the text passed in: "v1.04" is expected as "1.4".
UpdateOffer offer(const char* version) { return UpdateOffer{.version = *AppVersion::parse(version)}; }

// The tray's first entry is the title, two blanks, then the shortcut text from the inputs' last
// field; the "a recorded shortcut" case shows that field replacing Ctrl+Alt+Space.
const QString quickAccess = QStringLiteral("Quick Access  Ctrl+Alt+Space");

// The entries every state ends with.
std::vector<Entry> withFooter(std::vector<Entry> entries) {
    // Appends separator, Open Drovane, Settings, separator and Quit in that order after the
    // state's own entries; the parameter is a copy, so the caller's list is unchanged.
    for (Entry entry :
         {Entry::separator(), Entry{"Open Drovane", Action::openMainWindow, true},
          Entry{"Settings\u2026", Action::openSettings, true}, Entry::separator(), Entry{"Quit", Action::quit, true}})
        entries.push_back(entry);
    return entries;
}

// One row of the table: a name for SCOPED_TRACE, the inputs for trayMenu and the complete menu it
// must return.
struct TrayCase {
    const char* name;
    AppMenu::Inputs inputs;
    std::vector<Entry> expected;
};

TEST(AppMenu, TrayMenuFollowsSessionSyncAndUpdates) {
    // An entry's third field is whether it is enabled: outside the unlocked state the lock entry
    // reads "Locked" and is disabled.
    const Entry locked{"Locked", Action::lock, false};
    const Entry lockNow{"Lock now", Action::lock, true};
    // Sync is enabled only when the session is unlocked and the second input is true; the "locked,
    // even with a sync method" row keeps it disabled.
    const Entry syncOff{"Sync now", Action::syncNow, false};
    const Entry syncOn{"Sync now", Action::syncNow, true};
    const Entry first{quickAccess, Action::toggleQuickAccess, true};
    // An update entry appears only for an available, ready or failed update, between the lock and
    // sync entries; checking, downloading and installing add none.
    const TrayCase cases[] = {
        {"no vault", {State::noVault, false, {}, "Ctrl+Alt+Space"}, withFooter({first, locked, syncOff})},
        {"locked, even with a sync method",
         {State::locked, true, {}, "Ctrl+Alt+Space"},
         withFooter({first, locked, syncOff})},
        {"unlocked, sync off", {State::unlocked, false, {}, "Ctrl+Alt+Space"}, withFooter({first, lockNow, syncOff})},
        {"unlocked, a sync method",
         {State::unlocked, true, {}, "Ctrl+Alt+Space"},
         withFooter({first, lockNow, syncOn})},
        {"an update offered",
         {State::locked, false, UpdateState::available(offer("1.4.0")), "Ctrl+Alt+Space"},
         withFooter({first, locked, {"Update to 1.4.0\u2026", Action::downloadUpdate, true}, syncOff})},
        {"an update ready",
         {State::unlocked, true, UpdateState::ready(offer("v1.04"), "/tmp/u.tar.xz"), "Ctrl+Alt+Space"},
         withFooter({first, lockNow, {"Restart to update to 1.4", Action::installUpdate, true}, syncOn})},
        {"downloading",
         {State::unlocked, false, UpdateState::downloading(offer("1.4.0"), 0.5), "Ctrl+Alt+Space"},
         withFooter({first, lockNow, syncOff})},
        {"download failed",
         {State::unlocked, false, UpdateState::failed("The signature does not match."), "Ctrl+Alt+Space"},
         withFooter({first,
                     lockNow,
                     {"Update failed: The signature does not match. Try again\u2026", Action::downloadUpdate, true},
                     syncOff})},
        {"checking",
         {State::unlocked, false, UpdateState::checking(), "Ctrl+Alt+Space"},
         withFooter({first, lockNow, syncOff})},
        {"installing",
         {State::unlocked, false, UpdateState::installing(), "Ctrl+Alt+Space"},
         withFooter({first, lockNow, syncOff})},
        {"a recorded shortcut",
         {State::noVault, false, {}, "Ctrl+Shift+K"},
         withFooter({{"Quick Access  Ctrl+Shift+K", Action::toggleQuickAccess, true}, locked, syncOff})},
    };
    for (const TrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole vector is compared, so the order and the enabled flag of every entry count.
        EXPECT_EQ(AppMenu::trayMenu(c.inputs), c.expected);
    }
}

TEST(AppMenu, CommandsCarryTheirShortcutsAndLockOnlyWhileUnlocked) {
    // Every state must give the same four commands.
    for (State state : {State::noVault, State::locked, State::unlocked}) {
        SCOPED_TRACE(int(state));
        // Only Lock's enabled flag depends on the state, true just for unlocked; the other
        // commands stay enabled even with no vault.
        const std::vector<AppMenu::Command> expected = {
            {"Lock Drovane", "Ctrl+Shift+L", Action::lock, state == State::unlocked},
            {"Settings\u2026", "Ctrl+,", Action::openSettings, true},
            {"Close Window", "Ctrl+W", Action::closeWindow, true},
            {"Quit Drovane", "Ctrl+Q", Action::quit, true},
        };
        EXPECT_EQ(AppMenu::commands(state), expected);
    }
}

}  // namespace
}  // namespace drovane::test
