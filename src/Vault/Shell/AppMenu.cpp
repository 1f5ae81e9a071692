/*
 * Builds the tray menu rows and the window commands as plain values from the session's state, the
 * update state and whether sync is configured, so the widget code only turns them into menu
 * entries and shortcuts. PrintTo writes these values readably in test failures.
 */
#include "Shell/AppMenu.h"

#include "AppIdentity.h"

namespace drovane::AppMenu {
namespace {

// Reads the offer, so it is called only for the available and ready rows.
QString versionOf(const UpdateState& update) { return QString::fromStdString(update.offer()->version.description()); }

}  // namespace

// Uses the name's data and size, so the length comes from the name itself.
QString productName() { return QString::fromUtf8(AppIdentity::name.data(), qsizetype(AppIdentity::name.size())); }

std::vector<Entry> trayMenu(const Inputs& inputs) {
    const bool unlocked = inputs.state == VaultSession::State::unlocked;
    std::vector<Entry> entries;
    // Two spaces separate the label from the hot key's label.
    entries.push_back({QStringLiteral("Quick Access  ") + inputs.hotKeyLabel, Action::toggleQuickAccess, true});
    // Locked and noVault both show a disabled "Locked".
    entries.push_back({unlocked ? QStringLiteral("Lock now") : QStringLiteral("Locked"), Action::lock, unlocked});
    // Each update row is added only when the update is in its own kind.
    if (inputs.update.is(UpdateState::Kind::available))
        entries.push_back(
            {QStringLiteral("Update to ") + versionOf(inputs.update) + QChar(0x2026), Action::downloadUpdate, true});
    if (inputs.update.is(UpdateState::Kind::ready))
        entries.push_back(
            {QStringLiteral("Restart to update to ") + versionOf(inputs.update), Action::installUpdate, true});
    // Why an update failed shows here too, not only in the status button's hint; choosing it tries again.
    if (inputs.update.is(UpdateState::Kind::failed))
        entries.push_back(
            {QStringLiteral("Update failed: ") + inputs.update.message() + QStringLiteral(" Try again") + QChar(0x2026),
             Action::downloadUpdate, true});
    // Needs both: a locked vault with a sync method shows the row disabled.
    entries.push_back({QStringLiteral("Sync now"), Action::syncNow, unlocked && inputs.syncConfigured});
    // A separator is an entry with empty text.
    entries.push_back(Entry::separator());
    entries.push_back({QStringLiteral("Open ") + productName(), Action::openMainWindow, true});
    entries.push_back({QStringLiteral("Settings") + QChar(0x2026), Action::openSettings, true});
    entries.push_back(Entry::separator());
    entries.push_back({QStringLiteral("Quit"), Action::quit, true});
    return entries;
}

std::vector<Command> commands(VaultSession::State state) {
    // Only the lock command depends on the state; the others are always enabled.
    return {
        {QStringLiteral("Lock ") + productName(), QStringLiteral("Ctrl+Shift+L"), Action::lock,
         state == VaultSession::State::unlocked},
        {QStringLiteral("Settings") + QChar(0x2026), QStringLiteral("Ctrl+,"), Action::openSettings, true},
        {QStringLiteral("Close Window"), QStringLiteral("Ctrl+W"), Action::closeWindow, true},
        {QStringLiteral("Quit ") + productName(), QStringLiteral("Ctrl+Q"), Action::quit, true},
    };
}

void PrintTo(const Entry& entry, std::ostream* out) {
    if (entry.isSeparator()) {
        *out << "separator";
        return;
    }
    *out << '"' << entry.text.toStdString() << "\" action " << int(entry.action)
         << (entry.enabled ? " enabled" : " disabled");
}

void PrintTo(const Command& command, std::ostream* out) {
    *out << '"' << command.text.toStdString() << "\" " << command.shortcut.toStdString() << " action "
         << int(command.action) << (command.enabled ? " enabled" : " disabled");
}

}  // namespace drovane::AppMenu
