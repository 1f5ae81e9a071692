/*
 * Builds the environment the main window runs in. The constructor starts the rig's session with
 * its sync made by the program's SyncCoordinator, then builds an UpdateManager and a Clipboard on
 * the rig's virtual time and manual background executor. The helpers drive that session and window
 * as a test would, each settling the work it caused with pump(), which runs the waiting background
 * jobs, advances virtual time and processes Qt events.
 */
#include "MainWindowRig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <algorithm>

#include "DesktopInput.h"
#include "Main/MainWindowState.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/RailItem.h"
#include "WaitUntil.h"

namespace drovane::test {

MainWindowRig::MainWindowRig(bool withVault) {
    if (withVault) rig.makeVault(rig.defaultVault());
    session = &rig.start([this](VaultSession::Services& services) {
        // Runs when the session makes its sync; the session owns the returned coordinator, and
        // sync only points at it.
        services.makeSync = [this](VaultSession& owner) -> std::unique_ptr<SessionSync> {
            // Each run's store from the rig's builder when a test gives one (read at each run), else the program's.
            auto makeStore = [this](const RemoteConfig& config, const std::optional<std::string>& secret) {
                // rig.makeRemoteStore is read at each call, so a test can set it after the rig is
                // built.
                return rig.makeRemoteStore ? rig.makeRemoteStore(config, secret) : config.makeStore(secret);
            };
            auto coordinator = std::make_unique<SyncCoordinator>(
                owner, SyncCoordinator::Services{.scheduler = rig.time,
                                                 .executor = rig.background,
                                                 .settings = rig.settings,
                                                 .makeRemoteStore = std::move(makeStore)});
            // environment() dereferences this pointer, so the window needs the session to have
            // made its sync first.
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
    // Zero seconds: the save's background work and events run without moving virtual time.
    pump(0);
    const auto& items = session->items();
    const auto found = std::ranges::find(items, overview.id(), &ItemOverview::id);
    EXPECT_NE(found, items.end());
    // The session's own listing is returned when found, since that is what the window shows;
    // otherwise the built overview is returned after the recorded failure.
    return found == items.end() ? overview : *found;
}

bool MainWindowRig::lockAndSettle(MainWindow& window) {
    if (session->state() == VaultSession::State::unlocked) session->lock();
    pump(0);
    // Deletions posted by deleteLater() are flushed explicitly so the views the lock let go are
    // gone before the caller inspects memory.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return window.showsLockScreen();
}

bool MainWindowRig::clickOverview(const MainWindow& window) {
    // The menu column is tried first, then the rail; the first visible match is clicked.
    for (MenuRow* row : window.findChildren<MenuRow*>())
        if (row->isVisible() && row->title() == QStringLiteral("Overview")) return click(row);
    for (RailItem* item : window.findChildren<RailItem*>())
        if (item->isVisible() && item->item().target == SidebarSelection::home()) return click(item);
    ADD_FAILURE() << "no Overview in sight";
    return false;
}

void MainWindowRig::pump(double seconds) {
    // Jobs already waiting finish before time moves, and the second run picks up jobs that the
    // passing time submitted.
    rig.background.runAll();
    rig.time.advance(seconds);
    rig.background.runAll();
    QApplication::processEvents();
}

ItemEditor* MainWindowRig::openNewLogin(MainWindow& window) {
    auto* workspace = qobject_cast<MainWorkspace*>(window.content());
    if (!workspace) return nullptr;
    window.state().setCreatingType(ItemType::login);
    ItemEditor* editor = nullptr;
    // The editor is captured inside the predicate, so it is set once the sheet has made it.
    if (!waitUntil([&] { return (editor = workspace->sheets()->newItemEditor()) != nullptr; })) return nullptr;
    return waitUntil([&] { return editor->titleField()->isVisible(); }) ? editor : nullptr;
}

bool MainWindowRig::saveNewItem(MainWindow& window, ItemEditor& editor) {
    auto* workspace = qobject_cast<MainWorkspace*>(window.content());
    if (!workspace || !click(editor.saveButton())) return false;
    // Pumps on every poll so the save's background work completes; the sheet is gone once it
    // reports no new item sheet.
    return waitUntil([&] {
        pump(0);
        return workspace->sheets()->newItemSheet() == nullptr;
    });
}

}  // namespace drovane::test
