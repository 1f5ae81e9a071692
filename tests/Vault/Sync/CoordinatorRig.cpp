/*
 * Wires a real SyncCoordinator into the SessionRig's session. The factory handed to start() builds
 * it from the rig's virtual scheduler, background executor, settings, network monitor, fixed wall
 * clock and remote-store maker. It keeps a raw pointer while the session takes ownership, and
 * startUnlocked and settle build on that.
 */
#include "CoordinatorRig.h"

namespace drovane::test {

SyncCoordinator& CoordinatorRig::startCoordinator() {
    VaultSession& session = start([this](VaultSession::Services& services) {
        services.writer = writer;
        services.makeSync = [this](VaultSession& session) -> std::unique_ptr<SessionSync> {
            auto coordinator = std::make_unique<SyncCoordinator>(
                session, SyncCoordinator::Services{.scheduler = time,
                                                   .executor = background,
                                                   .settings = settings,
                                                   .network = &network,
                                                   .now = [this] { return wallClock; },
                                                   .makeRemoteStore = makeRemoteStore});
            // Recorded before the unique_ptr moves to the session; the returns below dereference
            // it, so makeSync must have run by then.
            coordinator_ = coordinator.get();
            return coordinator;
        };
    });
    // Connected only after start returns, so announcements made during start itself are not
    // collected.
    QObject::connect(&session, &VaultSession::hudRequested,
                     [this](const QString& title, const QString& detail, double seconds) {
                         announcements.push_back({title, detail, seconds});
                     });
    return *coordinator_;
}

SyncCoordinator& CoordinatorRig::startUnlocked() {
    makeVault(defaultVault());
    startCoordinator();
    unlock();
    return *coordinator_;
}

void CoordinatorRig::settle() {
    // Due timers run first so that a scheduled call can queue background work for runAll; a timer
    // set by a completion for now waits for the next settle.
    time.runDue();
    background.runAll();
}

}  // namespace drovane::test
