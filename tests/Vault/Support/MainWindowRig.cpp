#include "MainWindowRig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

#include "Sync/SyncCoordinator.h"

namespace drovane::test {

MainWindowRig::MainWindowRig(bool withVault) {
    if (withVault) rig.makeVault(rig.defaultVault());
    session = &rig.start([this](VaultSession::Services& services) {
        services.makeSync = [this](VaultSession& owner) -> std::unique_ptr<SessionSync> {
            auto coordinator = std::make_unique<SyncCoordinator>(
                owner,
                SyncCoordinator::Services{.scheduler = rig.time, .executor = rig.background, .settings = rig.settings});
            sync = coordinator.get();
            return coordinator;
        };
    });
    updates_ = std::make_unique<UpdateManager>(
        rig.settings, rig.time, rig.background, quit_, reveal_,
        UpdateManager::Configuration{{}, *AppVersion::parse("1.0"), rig.dataHome() / "cache", {}});
    clipboard_ = std::make_unique<Clipboard>(clipboardAccess_, rig.time);
}

MainWindowRig::~MainWindowRig() = default;

AppEnvironment MainWindowRig::environment() {
    return {rig.settings, *session, *sync, *updates_, *clipboard_, rig.time, rig.background};
}

std::unique_ptr<MainWindow> MainWindowRig::makeWindow() {
    return std::make_unique<MainWindow>(environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
}

ItemOverview MainWindowRig::addLogin(const Login& login) {
    const ItemOverview overview(UUID::random(), ItemType::login, login.title, login.username, login.urls, {},
                                login.tags, login.category, false, 1, 1);
    EXPECT_TRUE(test::saved(*session, overview, ItemDetails({{"password", login.password}}, {})));
    pump(0);
    const auto& items = session->items();
    const auto found = std::ranges::find(items, overview.id(), &ItemOverview::id);
    EXPECT_NE(found, items.end());
    return found == items.end() ? overview : *found;
}

bool MainWindowRig::lockAndSettle(MainWindow& window) {
    if (session->state() == VaultSession::State::unlocked) session->lock();
    pump(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return window.showsLockScreen();
}

void MainWindowRig::pump(double seconds) {
    rig.background.runAll();
    rig.time.advance(seconds);
    rig.background.runAll();
    QApplication::processEvents();
}

}  // namespace drovane::test
