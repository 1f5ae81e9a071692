/*
 * Ties the footer's reads and actions to the session, sync coordinator, update manager and
 * settings held by reference in services_. Each text getter passes the sources' current state to
 * the pure SidebarFooterTexts functions, so a widget only needs to re-read after changed(). The
 * constructor connects changed() to every source signal those texts depend on. perform sends each
 * menu action either straight to its owner or through the shell's perform callback, and the two
 * settings entries share openSettingsTab.
 */
#include "Main/SidebarFooterModel.h"

#include "Session/AppSettings.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"
#include "Update/UpdateManager.h"

namespace drovane {

SidebarFooterModel::SidebarFooterModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // The Touch ID flag feeds the "off" sync line, and the workspace signals cover the name shown
    // in the hint and on the card. The pointers share one type, so a single loop connects them
    // all.
    for (auto signal : {&VaultSession::touchIDEnabledChanged, &VaultSession::workspacesChanged,
                        &VaultSession::activeWorkspaceIDChanged})
        connect(&services_.session, signal, this, &SidebarFooterModel::changed);
    // The status drives every text and the dot, the last sync time feeds "Synced …", and the
    // config decides the card's syncAvailable.
    for (auto signal :
         {&SyncCoordinator::statusChanged, &SyncCoordinator::lastSyncAtChanged, &SyncCoordinator::configChanged})
        connect(&services_.sync, signal, this, &SidebarFooterModel::changed);
    connect(&services_.updates, &UpdateManager::stateChanged, this, &SidebarFooterModel::changed);
}

QString SidebarFooterModel::syncText() const {
    return SidebarFooterTexts::syncText(services_.sync.status(), services_.session.touchIDEnabled(),
                                        services_.sync.lastSyncAt(), services_.relative);
}

SidebarFooterTexts::SyncDot SidebarFooterModel::syncDot() const {
    return SidebarFooterTexts::syncDot(services_.sync.status());
}

QString SidebarFooterModel::syncHelp() const {
    // The line is recomputed here instead of being passed in, so the hint and the footer line read
    // the same state.
    return SidebarFooterTexts::syncHelp(services_.sync.status(),
                                        QString::fromStdString(services_.session.activeWorkspace().name), syncText());
}

QString SidebarFooterModel::updateText() const {
    return SidebarFooterTexts::updateText(services_.updates.state(), !services_.updates.publicKey().empty());
}

MainMenu::Content SidebarFooterModel::cardContent() const {
    return {
        .workspaceName = QString::fromStdString(services_.session.activeWorkspace().name),
        .statusText = syncText(),
        .shortcutLabel = services_.hotKeyLabel ? services_.hotKeyLabel() : QString(),
        .updateText = updateText(),
        .syncAvailable = !services_.sync.config().isOff(),
        .syncing = services_.sync.status().kind == SyncCoordinator::Status::Kind::syncing,
        .syncProblem = services_.sync.status().kind == SyncCoordinator::Status::Kind::error
                           ? std::optional<QString>(services_.sync.status().text)
                           : std::nullopt,
        .syncWait = services_.sync.status().kind == SyncCoordinator::Status::Kind::waiting
                        ? std::optional<QString>(services_.sync.status().text)
                        : std::nullopt,
    };
}

void SidebarFooterModel::perform(MainMenu::Action action) {
    switch (action) {
        case MainMenu::Action::syncNow:
            services_.sync.syncNow(true);
            break;
        case MainMenu::Action::quickAccess:
            services_.perform(AppMenu::Action::toggleQuickAccess);
            break;
        case MainMenu::Action::checkForUpdates:
            services_.updates.check(true);
            break;
        case MainMenu::Action::workspaces:
            openSettingsTab("vault");
            break;
        case MainMenu::Action::settings:
            openSettingsTab(std::nullopt);
            break;
        case MainMenu::Action::lock:
            services_.session.lock();
            break;
        case MainMenu::Action::quit:
            services_.perform(AppMenu::Action::quit);
            break;
    }
}

void SidebarFooterModel::openSettingsTab(std::optional<std::string_view> tab) {
    if (tab) {
        try {
            services_.settings.setSettingsTab(*tab);
        } catch (const std::exception& error) {
            services_.session.setLastError(QString::fromUtf8(error.what()));
        }
    }
    services_.perform(AppMenu::Action::openSettings);
}

}  // namespace drovane
