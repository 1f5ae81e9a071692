// What the sync's state says in the program's real windows under openbox, at the smallest, the default and a large
// size, as an ordinary user meets it: the Overview's Sync card, Settings › Sync, the footer's dot and its menu card.
//
// - The sync folder's lock held by a writer stopped in the middle of a write (here another program on this computer)
//   is a wait, whole and naming the writer truthfully, and none of it looks like an error: no "Error", nothing red.
//   The moment the writer goes on and lets go, the sync gets through, with no timer of the program's due.
// - A sync folder the person may not read says so, naming the folder, never a file in it, never "Network error".
// - A sync that refuses a remote older than what this computer synced says what happened and what to do, whole.
// - A sync folder that is empty, or on a drive's mount point with nothing mounted, says so, and nothing is sent there.
// - An older copy the sync put in place of a damaged one on the remote is told whole, to a screen reader too, after
//   "Sync now" and after a save, and stays on the Overview and in Settings › Sync until the next sync.
// Renderings of the windows, light and dark.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Platform/MountTable.h"
#include "Support/BindMount.h"
#include "Support/FileContents.h"
#include "Support/OrdinaryUser.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/StoppedProcess.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/FolderStore.h"
#include "Sync/RemoteConfig.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncEngine.h"
#include "Sync/UnappliedItemsText.h"
#include "UI/Icons/Icon.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/MainMenuCard.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuCardRow.h"
#include "UI/Main/OverviewCards.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/Main/SummaryCard.h"
#include "UI/NotchHUD/NotchHUD.h"
#include "UI/Popup/MenuPanel.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Settings/SyncSettings.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"
#include "WindowSizes.h"

namespace fs = std::filesystem;

namespace drovane::test {
namespace {

using Status = SyncCoordinator::Status;
constexpr size_t syncCard = 2;

// Whether `colour` is of the hue of the theme's red: what a person takes for an error.
bool looksRed(const QColor& colour) {
    const int apart = std::abs(colour.hsvHue() - Theme::red().hsvHue());
    return colour.hsvSaturation() > 100 && std::min(apart, 360 - apart) < 20;
}

// The pixels of `widget`, as its window shows it, that look red.
int redPixels(const QWidget* widget) {
    QApplication::processEvents();
    const QImage picture = widget->window()
                               ->grab()
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32)
                               .copy(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += looksRed(picture.pixelColor(x, y)) ? 1 : 0;
    return count;
}

class SyncStatusWindow : public ::testing::Test {
  protected:
    // A vault with one login, syncing with a folder; the run it asked for done.
    void startSyncing() {
        // A writer is waited for a moment, not the program's minute.
        rig = std::make_unique<MainWindowRig>();
        rig->rig.makeRemoteStore = [](const RemoteConfig& config, const std::optional<std::string>&) {
            return std::make_shared<FolderStore>(config.payload<RemoteConfig::Folder>()->path, std::nullopt,
                                                 std::chrono::milliseconds(200));
        };
        rig->unlock();
        rig->addLogin(MainWindowRig::Login());
        rig->sync->apply(RemoteConfig::folder(root), std::nullopt, true);
        settle();
    }

    // Every run the sync asked for, to its end.
    void settle() {
        for (int round = 0; round < 8; ++round) rig->pump(3);
    }

    // Saves a login and lets the sync it asks for run.
    void saveAndSync(const std::string& title) {
        MainWindowRig::Login login;
        login.title = title;
        rig->addLogin(login);
        settle();
    }

    static MainWorkspace* workspace(const MainWindow& window) { return qobject_cast<MainWorkspace*>(window.content()); }

    MainMenuCard* openMenuCard(const MainWindow& window) {
        SidebarFooter* footer = nullptr;
        for (SidebarFooter* candidate : window.findChildren<SidebarFooter*>())
            if (candidate->isVisible()) footer = candidate;
        if (!footer || !click(footer->menuButton())) return nullptr;
        if (!waitUntil([] { return MenuPanelController::shared().panel() != nullptr; })) return nullptr;
        return qobject_cast<MainMenuCard*>(MenuPanelController::shared().panel()->content());
    }

    // The Overview as a person brings it up: the list may take the keyboard with its first row as the window shows or
    // a menu closes, so it is a click away. Once its cards show, settled.
    OverviewCards* showOverview(const MainWindow& window) {
        if (!MainWindowRig::clickOverview(window) || !pointAt(QPoint(0, 0))) return nullptr;
        OverviewCards* overview = nullptr;
        const bool shown = waitUntil([&] {
            rig->pump(0);
            overview = qobject_cast<OverviewCards*>(workspace(window)->detailPane()->overviewPage());
            return overview && overview->isVisible() && overview->summaryCards().at(syncCard)->isVisible();
        });
        return shown && settleForReal(const_cast<MainWindow*>(&window)) ? overview : nullptr;
    }

    bool closeMenuCard() {
        return pressKeys({QStringLiteral("Escape")}) && waitUntil([] {
                   return MenuPanelController::shared().panel() == nullptr ||
                          !MenuPanelController::shared().panel()->isVisible();
               });
    }

    // Settings › Sync shown, its status whole (`text`, unless none is given) beside `icon`; `check` looks at the page
    // light and dark before each picture, "<name>-settings-<appearance>".
    void showSettings(const std::optional<QString>& text, Codicon icon, const QString& name,
                      const std::function<void(SyncSettings*)>& check) {
        SettingsWindow settings(rig->environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
        ASSERT_TRUE(showForReal(&settings, settings.size()));
        auto* view = settings.findChild<SettingsView*>();
        ASSERT_TRUE(click(view->tabButton(SettingsTab::sync)));
        ASSERT_TRUE(waitUntil([&] { return view->tab() == SettingsTab::sync; }));
        ASSERT_TRUE(settleForReal(&settings));
        auto* page = static_cast<SyncSettings*>(view->page(SettingsTab::sync));
        if (text) {
            EXPECT_EQ(page->statusLabel()->text(), *text);
        }
        EXPECT_EQ(page->statusIcon()->icon(), icon);
        for (const bool dark : {false, true}) {
            useAppearance(dark);
            ASSERT_TRUE(settleForReal(&settings));
            SCOPED_TRACE(dark ? "dark" : "light");
            expectEveryLabelShowsItsText(page);
            check(page);
            render(&settings, QStringLiteral("%1-settings-%2").arg(name, dark ? "dark" : "light"));
        }
        useAppearance(false);
    }

    // The main window at each size, light and dark, on its Overview and with the footer's menu card open:
    // `checkOverview` and `checkMenu` look at each before its picture, "<name>-main-<size>-<appearance>" and
    // "<name>-menu-<size>-<appearance>".
    void showMainWindow(const QString& name, const std::function<void(MainWindow&, OverviewCards*)>& checkOverview,
                        const std::function<void(MainMenuCard*)>& checkMenu) {
        for (const QSize size : eachWindowSize) {
            const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            SCOPED_TRACE(sizeName.toStdString());
            auto window = rig->makeWindow();
            window->state().setDidShowWelcome(true);
            ASSERT_TRUE(showForReal(window.get(), size));
            for (const bool dark : {false, true}) {
                useAppearance(dark);
                const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
                SCOPED_TRACE(appearance.toStdString());
                OverviewCards* overview = showOverview(*window);
                ASSERT_TRUE(overview);
                checkOverview(*window, overview);
                overview->ensureWidgetVisible(overview->summaryCards().at(syncCard));
                render(window.get(), QStringLiteral("%1-main-%2-%3").arg(name, sizeName, appearance));

                MainMenuCard* menu = openMenuCard(*window);
                ASSERT_TRUE(menu);
                checkMenu(menu);
                expectEveryLabelShowsItsText(menu);
                render(MenuPanelController::shared().panel(),
                       QStringLiteral("%1-menu-%2-%3").arg(name, sizeName, appearance));
                ASSERT_TRUE(closeMenuCard());
            }
            useAppearance(false);
        }
    }

    // A failure the status, the Overview's Sync card, Settings › Sync and the menu card tell in `text`, whole (what to
    // do included) at every size, in the error's red.
    void expectToldEverywhere(const QString& text, const QString& name) {
        ASSERT_EQ(rig->sync->status(), Status::error(text));
        showSettings(text, Codicon::warning, name, [](SyncSettings*) {});
        showMainWindow(
            name,
            [&](MainWindow&, OverviewCards* overview) {
                SummaryCard* card = overview->summaryCards().at(syncCard);
                EXPECT_EQ(card->value(), "Error");
                EXPECT_EQ(card->caption(), text);
                WrappingLabel* caption = card->captionLabel();
                EXPECT_EQ(caption->shownText(), text) << "the caption is cut";
                EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << "its last lines are hidden";
                EXPECT_TRUE(card->rect().contains(QRect(caption->mapTo(card, QPoint()), caption->size())))
                    << "the card hides part of its caption";
            },
            [&](MainMenuCard* menu) {
                ASSERT_TRUE(menu->syncProblem());
                EXPECT_EQ(menu->syncProblem()->text(), text);
            });
    }

    TempDir folders;
    fs::path root = folders / "Sync" / "Drovane";
    std::unique_ptr<MainWindowRig> rig;
};

TEST_F(SyncStatusWindow, AStoppedWriterHoldingTheFolderIsAWaitAndTheSyncGoesThroughTheMomentItGoesOn) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    startSyncing();
    ASSERT_EQ(rig->sync->status(), Status::idle());
    // Made before the fork: the child only opens, locks and stops.
    const std::string lockFile = (root / FolderStore::lockFileName).native();
    StoppedProcess writer([&](const StoppedProcess::Stop& stop) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 71;
        stop();
        return 0;
    });
    ASSERT_TRUE(writer.stopped()) << "the writer ended with " << writer.exitStatus();

    saveAndSync("Bank");  // the sync the save asked for waits for the writer as long as the store's patience
    const QString text =
        QStringLiteral("Another computer or program is writing to the sync folder %1; the sync will try again.")
            .arg(QString::fromStdString(root.native()));
    ASSERT_EQ(rig->sync->status(), Status::waiting(text));

    // Settings › Sync: the whole text, beside a glyph that is no warning and nothing red.
    showSettings(text, Codicon::history, QStringLiteral("sync-wait"), [](SyncSettings* page) {
        EXPECT_EQ(redPixels(page->statusIcon()), 0);
        EXPECT_EQ(redPixels(page->statusLabel()), 0);
    });
    showMainWindow(
        QStringLiteral("sync-wait"),
        [&](MainWindow& window, OverviewCards* overview) {
            // The Overview's Sync card: a wait, its caption whole, in no red.
            SummaryCard* card = overview->summaryCards().at(syncCard);
            EXPECT_EQ(card->value(), "Waiting");
            EXPECT_EQ(card->caption(), "Another computer or program is writing");
            EXPECT_EQ(card->captionLabel()->shownText(), card->caption()) << "the caption is cut";
            EXPECT_FALSE(looksRed(card->color())) << card->color().name().toStdString();
            EXPECT_EQ(redPixels(card), 0);
            expectEveryLabelShowsItsText(card);
            // The footer's dot: the blue of a sync under way, not the red of a failure.
            FooterMenuButton* button = nullptr;
            for (FooterMenuButton* candidate : window.findChildren<FooterMenuButton*>())
                if (candidate->isVisible()) button = candidate;
            ASSERT_TRUE(button);
            EXPECT_EQ(button->dotColor(), SidebarFooter::dotColor(SidebarFooterTexts::SyncDot::blue));
            EXPECT_EQ(redPixels(button), 0);
        },
        [&](MainMenuCard* menu) {
            // The menu card: why it waits, whole, in the secondary colour.
            EXPECT_EQ(menu->syncProblem(), nullptr);
            ASSERT_TRUE(menu->syncWait());
            EXPECT_EQ(menu->syncWait()->text(), text);
            EXPECT_EQ(menu->syncWait()->palette().color(QPalette::WindowText), Theme::secondary());
            EXPECT_EQ(menu->headerLine()->text(), QStringLiteral("Personal \u00B7 Sync waiting"));
        });

    // The writer goes on: the sync gets through as it lets go, the program's clock standing still, and the login
    // saved meanwhile reaches the folder.
    const double before = rig->rig.time.now();
    ASSERT_EQ(writer.resumeAndWait(), 0);
    EXPECT_TRUE(waitUntil([&] {
        rig->pump(0);
        return rig->sync->status() == Status::idle();
    })) << rig->sync->status().text.toStdString();
    EXPECT_EQ(rig->rig.time.now(), before) << "a timer, not the writer's going, started the sync";
    ASSERT_TRUE(rig->sync->lastReport());
    EXPECT_EQ(rig->sync->lastReport()->pushed, 1);
}

TEST_F(SyncStatusWindow, ASyncFolderThePersonMayNotReadSaysSoNamingTheFolder) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a folder whatever its permissions say";
    startSyncing();
    fs::permissions(root, fs::perms::none);
    saveAndSync("Bank");
    const QString text =
        QStringLiteral("Cannot read the sync folder %1: permission denied.").arg(QString::fromStdString(root.native()));
    expectToldEverywhere(text, QStringLiteral("sync-unreadable-folder"));
    EXPECT_FALSE(rig->sync->status().text.contains("Network"));
    EXPECT_FALSE(rig->sync->status().text.contains(QString::fromStdString(RemotePaths::manifest)));
    fs::permissions(root, fs::perms::owner_all);  // so that the temporary folder can go
}

// The folder is put back as it was two syncs ago (a backup restored, or another program's doing): the sync refuses to
// roll this computer's vault back, and says what to do.
TEST_F(SyncStatusWindow, ARefusedRollbackSaysWhatHappenedAndWhatToDo) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    startSyncing();
    ASSERT_TRUE(rig->sync->lastReport());
    const uint64_t restored = rig->sync->lastReport()->generation;
    const fs::path backup = folders / "Backup";
    fs::copy(root, backup, fs::copy_options::recursive);
    saveAndSync("Bank");
    ASSERT_EQ(rig->sync->status(), Status::idle());
    const uint64_t synced = rig->sync->lastReport()->generation;
    fs::remove_all(root);
    fs::copy(backup, root, fs::copy_options::recursive);
    saveAndSync("Shop");
    const QString text =
        QStringLiteral(
            "The remote vault is older (generation %1) than what this computer last synced (%2). Refusing to roll "
            "back. If it was restored from a backup on purpose, set Sync to Off, save, then set it up again: this "
            "computer's newer changes are then merged into it. Otherwise, check who changed the remote.")
            .arg(restored)
            .arg(synced);
    expectToldEverywhere(text, QStringLiteral("sync-rollback-refused"));
}

// The sync folder is emptied as a drive that did not mount leaves it: the sync says the folder is empty and may not be
// mounted before it gives the advice to start over, and sends nothing into it.
TEST_F(SyncStatusWindow, AnEmptySyncFolderIsToldAsPossiblyUnmountedBeforeTheAdviceToStartOver) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    startSyncing();
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    saveAndSync("Bank");
    expectToldEverywhere(
        QStringLiteral("The sync folder %1 is empty, though this computer synced a vault there. If it is on a drive or "
                       "network share, check that it is mounted. Nothing was uploaded. To start over on purpose, set "
                       "Sync to Off, save, then set it up again.")
            .arg(QString::fromStdString(root.native())),
        QStringLiteral("sync-empty-folder"));
    EXPECT_TRUE(fs::is_empty(root)) << "something was uploaded";
}

// The sync folder lies on a drive's mount point that the system's fstab lists (the test's own fstab, mounted over the
// system's among the test's own mounts), and the drive is a folder mounted there. With nothing mounted, the first
// sync of a new setup says so and sends nothing into the bare mount point; mounted, it syncs; unmounted again, the
// next sync says so in the windows, and nothing reaches the bare mount point.
TEST_F(SyncStatusWindow, ASyncFolderWhoseDriveIsNotMountedSaysSoAndNothingIsSentThere) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    fs::create_directories(folders / "disk");
    fs::create_directories(folders / "drive");
    const fs::path disk = fs::canonical(folders / "disk"), drive = fs::canonical(folders / "drive");
    std::ofstream(folders / "fstab") << "# the backup drive\nLABEL=backup " << drive.native()
                                     << " ext4 defaults,nofail 0 2\n";
    BindMount fstab(folders / "fstab", "/etc/fstab");
    if (!fstab.ok()) GTEST_SKIP() << "this test program may not mount";
    ASSERT_EQ(MountTable::system()->fstab(), readText(folders / "fstab"));
    root = drive / "Drovane";
    const QString text = QStringLiteral(
                             "The sync folder %1 is on %2, a mount point with nothing mounted on it: its drive or "
                             "network share is not there. Nothing was uploaded. Mount it, then sync again.")
                             .arg(QString::fromStdString(root.native()), QString::fromStdString(drive.native()));

    startSyncing();
    EXPECT_EQ(rig->sync->status(), Status::error(text)) << "a first sync";
    EXPECT_TRUE(fs::is_empty(drive)) << "the first sync sent the vault into the bare mount point";
    {
        BindMount mounted(disk, drive);
        ASSERT_TRUE(mounted.ok());
        rig->sync->syncNow(false);
        settle();
        ASSERT_EQ(rig->sync->status(), Status::idle()) << rig->sync->status().text.toStdString();
        EXPECT_TRUE(fs::exists(root / RemotePaths::manifest));
    }
    saveAndSync("Bank");
    expectToldEverywhere(text, QStringLiteral("sync-not-mounted"));
    EXPECT_TRUE(fs::is_empty(drive)) << "something was sent into the bare mount point";
}

// Another computer's new item arrives damaged on the remote: the sync passes over it and syncs the rest, and says so
// in the error's words until a good copy is back.
TEST_F(SyncStatusWindow, AnItemTheSyncPassedOverIsToldWhileTheRestGoesThrough) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    startSyncing();
    FolderStore remote(root);
    std::shared_ptr<VaultStore> other =
        SyncEngine::bootstrap(remote, folders / "Other", test::password(), UUID::random());
    const UUID damaged = other->save(test::loginOverview("Travel"), test::loginDetails("other")).id();
    SyncEngine(other, std::make_shared<FolderStore>(root)).sync();
    const fs::path file = root / RemotePaths::item(damaged);
    Bytes bytes = readBytes(file);
    bytes[bytes.size() / 2] ^= 0x01;
    writeBytes(file, bytes);
    saveAndSync("Shop");
    expectToldEverywhere(
        QStringLiteral("An item this computer does not hold yet was not synced: its copy on the remote is damaged. The "
                       "rest of the vault synced. A computer that holds a good copy of it puts that copy back at its "
                       "next sync."),
        QStringLiteral("sync-item-passed-over"));
}

// Another computer holds a newer copy of the login and the remote's file of it is damaged, so this computer's sync puts
// its own older copy there; after "Sync now" clicked in the footer's menu and after a new login saved with clicks, at
// each size: the heads-up says "Older copy sent" and what was wrong, whole and to a screen reader as a notification,
// and no "Sync finished" takes its place; the Overview's Sync card and Settings › Sync tell the whole of it, the card's
// words to a screen reader too, until a sync that sends no older copy.
TEST_F(SyncStatusWindow, AnOlderCopySentIsToldWholeAfterSyncNowAndAfterASave) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    startSyncing();
    QObject::connect(rig->session, &VaultSession::hudRequested,
                     [](const QString& title, const QString& detail, double seconds) {
                         NotchHUD::shared().show(title, detail, seconds);
                     });
    ASSERT_EQ(rig->session->items().size(), 1u);
    const UUID mail = rig->session->items().front().id();
    FolderStore remote(root);
    std::shared_ptr<VaultStore> other =
        SyncEngine::bootstrap(remote, folders / "Other", test::password(), UUID::random());
    int newer = 0;
    const auto olderHereDamagedThere = [&] {
        VaultStore::ItemCopy copy = other->readForEdit(mail);
        copy.details.fields["password"] = "newer " + std::to_string(++newer);
        other->save(copy.overview, copy.details, copy.base);
        SyncEngine(other, std::make_shared<FolderStore>(root)).sync();
        const fs::path file = root / RemotePaths::item(mail);
        Bytes bytes = readBytes(file);
        bytes[bytes.size() / 2] ^= 0x01;
        writeBytes(file, bytes);
    };
    const std::vector<PublishedOlderCopy> sent = {{mail, "Mail", PublishedOlderCopy::Replaced::damaged}};
    const QString brief =
        QString::fromUtf8("\u201CMail\u201D on the remote was damaged, so this computer put its own copy there.");
    const QString whole = describePublishedOlder(sent);
    ASSERT_TRUE(whole.startsWith(brief + " The remote vault lists a newer copy")) << whole.toStdString();

    int saved = 0;
    for (const QSize size : eachWindowSize) {
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(sizeName.toStdString());
        auto window = rig->makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), size));
        for (const bool afterASave : {false, true}) {
            const QString how = afterASave ? QStringLiteral("save") : QStringLiteral("sync-now");
            SCOPED_TRACE(how.toStdString());
            olderHereDamagedThere();
            if (afterASave) {
                ItemEditor* editor = MainWindowRig::openNewLogin(*window);
                ASSERT_TRUE(editor);
                ASSERT_TRUE(click(editor->titleField()));
                ASSERT_TRUE(typeText(QStringLiteral("Shop %1").arg(++saved)));
                ASSERT_TRUE(rig->saveNewItem(*window, *editor));
            } else {
                MainMenuCard* menu = openMenuCard(*window);
                ASSERT_TRUE(menu && menu->row(MainMenu::Action::syncNow));
                ASSERT_TRUE(click(menu->row(MainMenu::Action::syncNow)));
            }
            settle();
            ASSERT_EQ(rig->sync->status(), Status::idle()) << rig->sync->status().text.toStdString();
            ASSERT_EQ(rig->sync->olderCopiesSent(), sent);

            // The heads-up: what was sent and why, whole, and heard as a notification.
            const NotchHUD& hud = NotchHUD::shared();
            EXPECT_EQ(hud.message(), (NotchHUD::Message{QStringLiteral("Older copy sent"), brief}));
            EXPECT_EQ(NotchHUD::detailShown(brief).join(' '), brief) << "the heads-up cuts it";
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(hud.panel());
            ASSERT_TRUE(heard);
            EXPECT_EQ(heard->role(), QAccessible::Notification);
            EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Older copy sent"));
            EXPECT_EQ(heard->text(QAccessible::Description), brief);
            if (size == MainWindow::defaultSize && waitUntil([&] { return hud.contentOpacity() >= 1; }) &&
                hud.isShown())
                render(hud.panel(), QStringLiteral("older-copy-sent-hud-%1").arg(how));

            // The Overview's Sync card: the whole of it under "Synced", heard as it reads.
            for (const bool dark : {false, true}) {
                useAppearance(dark);
                const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
                SCOPED_TRACE(appearance.toStdString());
                OverviewCards* overview = showOverview(*window);
                ASSERT_TRUE(overview);
                SummaryCard* card = overview->summaryCards().at(syncCard);
                EXPECT_EQ(card->value(), "Synced");
                WrappingLabel* notice = card->noticeLabel();
                ASSERT_TRUE(notice);
                EXPECT_EQ(notice->text(), whole);
                EXPECT_EQ(notice->shownText(), whole) << "the notice is cut";
                EXPECT_GE(notice->height(), notice->heightForWidth(notice->width())) << "its last lines are hidden";
                EXPECT_TRUE(card->rect().contains(QRect(notice->mapTo(card, QPoint()), notice->size())))
                    << "the card hides part of its notice";
                QAccessibleInterface* read = QAccessible::queryAccessibleInterface(notice);
                ASSERT_TRUE(read);
                EXPECT_EQ(read->text(QAccessible::Name), whole);
                expectEveryLabelShowsItsText(card);
                overview->ensureWidgetVisible(card);
                ASSERT_TRUE(settleForReal(window.get()));
                render(window.get(), QStringLiteral("older-copy-sent-%1-main-%2-%3").arg(how, sizeName, appearance));
            }
            useAppearance(false);
        }
    }

    // Settings › Sync: the whole notice under the status line.
    showSettings(std::nullopt, Codicon::passFilled, QStringLiteral("older-copy-sent"), [&](SyncSettings* page) {
        EXPECT_TRUE(page->statusLabel()->text().startsWith("Synced ")) << page->statusLabel()->text().toStdString();
        EXPECT_TRUE(page->noticeLabel()->isVisible());
        EXPECT_EQ(page->noticeLabel()->text(), whole);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(page->noticeLabel());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), whole);
    });

    // A sync that sends no older copy ends the notice everywhere.
    rig->sync->syncNow(false);
    settle();
    EXPECT_TRUE(rig->sync->olderCopiesSent().empty());
    auto window = rig->makeWindow();
    window->state().setDidShowWelcome(true);
    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    OverviewCards* overview = showOverview(*window);
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->summaryCards().at(syncCard)->noticeLabel(), nullptr);
}

}  // namespace
}  // namespace drovane::test
