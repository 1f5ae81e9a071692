/*
 * Builds the footer's world in order: a vault is made, the session is started with a sync factory
 * that hands the session a SyncCoordinator and keeps a pointer to it, the vault is unlocked, and
 * an update manager is set at version 1.0 with no network. services() then lends these to the
 * footer model, recording each command with the settings tab current at that moment.
 */
#include "FooterRig.h"

namespace drovane::test {

FooterRig::FooterRig(std::string updateKey) {
    rig.makeVault(rig.defaultVault());
    rig.start([this](VaultSession::Services& services) {
        services.makeSync = [this](VaultSession& session) -> std::unique_ptr<SessionSync> {
            auto coordinator = std::make_unique<SyncCoordinator>(
                session,
                SyncCoordinator::Services{.scheduler = rig.time, .executor = rig.background, .settings = rig.settings});
            // The session owns the coordinator; this pointer is set only once the session calls
            // the factory, and services() and configureSync dereference it.
            sync = coordinator.get();
            return coordinator;
        };
    });
    rig.unlock();
    UpdateManager::Configuration configuration{.publicKey = std::move(updateKey),
                                               .currentVersion = *AppVersion::parse("1.0"),
                                               .cacheFolder = rig.dataHome() / "update-cache",
                                               .network = {}};
    updates =
        std::make_unique<UpdateManager>(rig.settings, rig.time, rig.background, quit, reveal, std::move(configuration));
}

SidebarFooterModel::Services FooterRig::services() {
    return {.session = rig.session(),
            .sync = *sync,
            .updates = *updates,
            .settings = rig.settings,
            .perform =
                [this](AppMenu::Action action) {
                    commands.push_back({action, rig.settings.settingsTab()});
                },
            .hotKeyLabel = [this] { return hotKeyLabel; },
            .relative = [](Timestamp) { return QStringLiteral("5 minutes ago"); }};
}

void FooterRig::configureSync() {
    const std::filesystem::path remote = rig.dataHome() / "remote";
    std::filesystem::create_directories(remote);
    sync->apply(RemoteConfig::folder(remote), std::nullopt, false);
}

}  // namespace drovane::test
