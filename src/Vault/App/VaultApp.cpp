#include "App/VaultApp.h"

#include <QApplication>
#include <QDBusConnection>

#include "AutoType/AutoType.h"
#include "Platform/ReducedMotion.h"
#include "Platform/UserDefaults.h"
#include "Sync/SyncCoordinator.h"

namespace drovane {

VaultApp::VaultApp(AppParts parts)
    : settings_(UserDefaults::standard()),
      clipboard_(clipboardAccess_, scheduler_),
      sessionEvents_(QDBusConnection::systemBus(), qEnvironmentVariable("XDG_SESSION_ID")) {
    ReducedMotion::watch();  // read off the main thread while the rest starts, so the welcome need not wait for it
    settings_.registerDefaults();  // before anything reads the settings
    VaultSession::Services services{.settings = settings_, .executor = executor_, .scheduler = scheduler_};
    services.writer = &writer_;
    services.idleTime = &idleTime_;
    services.sessionEvents = &sessionEvents_;
    services.clipboard = &clipboard_;
    services.fieldTyper = &fieldTyper_;
    services.makeSync = [this](VaultSession& session) -> std::unique_ptr<SessionSync> {
        auto coordinator = std::make_unique<SyncCoordinator>(
            session, SyncCoordinator::Services{
                         .scheduler = scheduler_, .executor = executor_, .settings = settings_, .network = &network_});
        sync_ = coordinator.get();
        return coordinator;
    };
    session_ = std::make_unique<VaultSession>(std::move(services));
    updates_ = std::make_unique<UpdateManager>(settings_, scheduler_, executor_, quit_, reveal_,
                                               UpdateManager::Configuration::forThisBuild());
    AppEnvironment environment{settings_, *session_, *sync_, *updates_, clipboard_, scheduler_, executor_};
    environment.imageReader = &imageReader_;
    delegate_ = std::make_unique<AppDelegate>(environment, std::move(parts));
}

VaultApp::~VaultApp() {
    // The windows go before the objects they show; an image a window was reading is cancelled as it goes, so that
    // the image reader's wait below is short.
    delegate_.reset();
    // Every thread of ours ends before main() returns (the executors' pools wait in their destructors).
    ReducedMotion::stopWatching();
}

int VaultApp::launch() {
    switch (delegate_->didFinishLaunching()) {
        case AppDelegate::Launch::running: {
            // Keys auto-type lent in an earlier run that ended (quit, crashed, relaunched by an update) go back to the
            // desktop; at the end, this run's that no window may still read.
            AutoType::giveBackLentKeys();
            const int status = QApplication::exec();
            AutoType::giveBackLentKeys();
            return status;
        }
        case AppDelegate::Launch::handedOver:
            return 0;
        case AppDelegate::Launch::otherUnreachable:
            return 1;
    }
    return 1;
}

}  // namespace drovane
