/*
 * Turns a Content snapshot into the menu card's header line and its three row groups. Key labels
 * come from the application's command list for the unlocked state, so the card shows the same keys
 * the commands own.
 */
#include "Main/MainMenu.h"

#include "Shell/AppMenu.h"

namespace drovane::MainMenu {
namespace {

// The keys of the application's command that does `action`, as its label.
QString commandKeys(AppMenu::Action action) {
    // Only the unlocked state's commands are searched. An action with no matching command gets an
    // empty string rather than none, so its trailing slot holds empty text.
    for (const AppMenu::Command& command : AppMenu::commands(VaultSession::State::unlocked))
        if (command.action == action) return command.shortcut;
    return {};
}

std::optional<QString> syncTrailing(const Content& content) {
    // A missing sync method takes precedence over a running sync: with syncAvailable false the row
    // reads Off even when syncing is set.
    if (!content.syncAvailable) return QStringLiteral("Off");
    if (content.syncing) return QStringLiteral("Syncing\u2026");
    return std::nullopt;
}

}  // namespace

QString headerLine(const Content& content) {
    return content.workspaceName + QStringLiteral(" \u00B7 ") + content.statusText;
}

std::vector<std::vector<Row>> rowGroups(const Content& content) {
    return {
        {
            {Action::syncNow, QStringLiteral("Sync now"), syncTrailing(content),
             content.syncAvailable && !content.syncing},
            {Action::quickAccess, QStringLiteral("Quick Access"), content.shortcutLabel, true},
            {Action::checkForUpdates, QStringLiteral("Check for updates"), content.updateText, true},
        },
        {
            {Action::workspaces, QStringLiteral("Workspaces"), std::nullopt, true},
            {Action::settings, QStringLiteral("Settings"), commandKeys(AppMenu::Action::openSettings), true},
        },
        {
            {Action::lock, QStringLiteral("Lock ") + AppMenu::productName(), commandKeys(AppMenu::Action::lock), true},
            {Action::quit, QStringLiteral("Quit"), commandKeys(AppMenu::Action::quit), true},
        },
    };
}

// This is googletest's printer hook for Row in failed comparisons; the action prints as its
// integer value.
void PrintTo(const Row& row, std::ostream* out) {
    *out << "action " << int(row.action) << " \"" << row.title.toStdString() << "\" trailing "
         << (row.trailing ? '"' + row.trailing->toStdString() + '"' : std::string("none"))
         << (row.enabled ? " enabled" : " disabled");
}

}  // namespace drovane::MainMenu
