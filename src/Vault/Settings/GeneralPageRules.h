#pragma once
// The General settings page's rules, apart from its widgets: how high the page is for the switches that show or hide
// its rows, the choices of its two delay menus, and the texts that depend on state. Pure; any thread.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "Update/AppVersion.h"

namespace drovane::GeneralPageRules {

// What decides which of the page's rows are shown.
struct Switches {
    bool autoType = false;        // "autoTypeEnabled": the typing status row and its note
    bool updatesSetUp = false;    // the build carries an update key: the Updates section
    bool hotKey = false;          // "hotKeyEnabled": the Shortcut row
    bool hotKeyConflict = false;  // the shortcut is taken, or the desktop has no global hot key: the notice under it
                                  // (only while hotKey)
    // A Wayland desktop: the note that the shortcut and auto-type reach X11 applications only.
    bool throughXWayland = false;
};

// The room of the "Start at login" row, which every page has.
inline constexpr int startAtLoginRowHeight = 40;
// The room of the Wayland note's row, two lines.
inline constexpr int xwaylandNoteHeight = 44;

// 290, or 390 with auto-type on; plus 150 with the Updates section, 56 with the hot key on, and 28 more while its
// shortcut is in conflict; plus xwaylandNoteHeight on a Wayland desktop, and startAtLoginRowHeight.
int height(const Switches& switches);

// One row of a delay menu: a stored value with its title and an optional second line.
struct DelayChoice {
    int64_t value;
    QString title;
    std::optional<QString> subtitle;
};

// "Lock after", in minutes (0: no idle timer; sleep and screen lock still lock).
const std::vector<DelayChoice>& lockAfterChoices();
// "Clear clipboard after", in seconds (0: never).
const std::vector<DelayChoice>& clearClipboardChoices();

// The label of the "Check now" row: the update manager's message when it has one, else "Version " and the running
// version.
QString versionLabel(const std::optional<QString>& message, const AppVersion& currentVersion);

// The note under the Updates section, naming the host of the update server the build asks.
QString updatesNote();

// The notice under the Shortcut row: that another application holds the shortcut, or that this desktop offers no
// global hot key at all (`available` false), which comes first.
QString hotKeyNotice(bool available);

// The note in the Quick Access section on a Wayland desktop, where the program runs through XWayland.
QString xwaylandNote();

// The typing status row: whether this desktop lets auto-type type into other applications.
QString autoTypeStatus(bool available);
// The note under it: how typing works, followed where it is not available by `requirement` (what it needs).
QString autoTypeNote(bool available, const QString& requirement);

}  // namespace drovane::GeneralPageRules
