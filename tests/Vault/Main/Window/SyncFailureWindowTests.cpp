// A sync folder that cannot be written, as a person meets it in real windows under openbox: the Sync page's Test
// of a folder that is no folder, is read-only or cannot be made says so in red with a warning, Save into a read-only
// folder drops its "Saved." once the sync fails, the heads-up tells the failure in the folder's words without anybody
// pressing "Sync now" and fits on the screen, and the footer's menu card names the reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <utility>

#include "App/MainWindow.h"
#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Settings/SyncMethodForm.h"
#include "Support/FullDisk.h"
#include "Support/ReadOnlyMount.h"
#include "Support/TempDir.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncError.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/MainMenuCard.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/NotchHUD/NotchHUD.h"
#include "UI/Popup/MenuPanel.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Settings/RemoteDraftFields.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Settings/SyncSettings.h"
#include "UI/Theme/Theme.h"
#include "WaitUntil.h"

namespace fs = std::filesystem;

namespace drovane::test {
namespace {

// Pixels of `image` plainly in `colour`'s hue: a thin glyph is smoothed into its background at its edges, so few of
// its pixels are the colour itself, but its strokes keep the hue and much of its saturation.
int pixelsOfHue(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int apart = std::abs(pixel.hsvHue() - colour.hsvHue());
            if (pixel.alpha() > 128 && pixel.hsvSaturation() > 120 && std::min(apart, 360 - apart) < 15) ++count;
        }
    return count;
}

class SyncFailureWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(goodFolder);
        fs::create_directories(readOnlyFolder);
        std::ofstream(notAFolder) << "a file where a folder belongs";
        rig.unlock();
        rig.addLogin(MainWindowRig::Login());
        rig.sync->apply(RemoteConfig::folder(goodFolder), std::nullopt, true);
        settle();
        // The heads-up as the program shows it.
        QObject::connect(rig.session, &VaultSession::hudRequested, [](const QString& title, const QString& detail,
                                                                      double seconds) {
            NotchHUD::shared().show(title, detail, seconds);
        });
        window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        settings = std::make_unique<SettingsWindow>(rig.environment(), AppParts::program(),
                                                    [](AppMenu::Action, QWidget*) {});
    }

    // Every run the sync asked for, to its end.
    void settle() {
        for (int round = 0; round < 8; ++round) rig.pump(3);
    }

    bool openSyncPage() {
        settings->show();
        if (!showForReal(settings.get(), settings->size())) return false;
        auto* view = settings->findChild<SettingsView*>();
        if (!click(view->tabButton(SettingsTab::sync))) return false;
        if (!waitUntil([&] { return view->tab() == SettingsTab::sync; })) return false;
        if (!resizeForReal(settings.get(), settings->size())) return false;
        page = static_cast<SyncSettings*>(view->page(SettingsTab::sync));
        return page->isVisible();
    }

    // Types `path` into the Folder field as a person does, replacing what was there.
    bool typeFolder(const fs::path& path) {
        QLineEdit* field = page->fields().field(QStringLiteral("Folder"));
        if (!field || !click(field) || !waitUntil([&] { return field->hasFocus(); })) return false;
        return pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) &&
               typeText(QString::fromStdString(path.native()));
    }

    // Clicks Test once the settings window has settled at the page's height (an edit takes the last message away
    // and the page with it shrinks), sees that the click started a check, and lets the check run to its end.
    bool runTest() {
        if (!waitUntil([&] { return page->testButton()->isEnabled(); })) return false;
        if (!resizeForReal(settings.get(), settings->size()) || !click(page->testButton())) return false;
        if (!waitUntil([&] { return !page->testButton()->isEnabled() || page->messageLabel()->isVisible(); })) {
            ADD_FAILURE() << "the click on Test started no check";
            return false;
        }
        return waitUntil([&] {
            rig.pump(0);
            return page->messageLabel()->isVisible();
        });
    }

    // The page's message as a person sees it, over the main window at its smallest and default sizes, light and
    // dark: it reads `message` whole each time; pictures named `name`.
    void picturePageOverWindow(const QString& name, const QString& message) {
        QDir().mkpath(renderingsFolder());
        for (bool dark : {false, true}) {
            useAppearance(dark);
            for (QSize size : {MainWindow::minimumSize, MainWindow::defaultSize}) {
                ASSERT_TRUE(showForReal(window.get(), size));
                rig.pump();  // the columns spring to their places for the new width on the rig's clock
                ASSERT_TRUE(showForReal(settings.get(), settings->size()));
                EXPECT_EQ(page->messageLabel()->text(), message);
                expectEveryLabelShowsItsText(page);
                QApplication::processEvents();
                const QRect shown = window->frameGeometry()
                                        .united(settings->frameGeometry())
                                        .intersected(QGuiApplication::primaryScreen()->geometry());
                QGuiApplication::primaryScreen()->grabWindow(0).copy(shown).save(
                    renderingsFolder() + QStringLiteral("/%1-%2x%3-%4.png")
                                             .arg(name)
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
        useAppearance(false);
    }

    MainMenuCard* openMenuCard() {
        // The sidebar's footer, or the collapsed rail's where the window is narrow: the one on screen.
        SidebarFooter* footer = nullptr;
        for (SidebarFooter* candidate : window->findChildren<SidebarFooter*>())
            if (candidate->isVisible()) footer = candidate;
        if (!footer || !click(footer->menuButton())) return nullptr;
        if (!waitUntil([] { return MenuPanelController::shared().panel() != nullptr; })) return nullptr;
        return qobject_cast<MainMenuCard*>(MenuPanelController::shared().panel()->content());
    }

    TempDir folders;
    fs::path goodFolder = folders / "Sync" / "Drovane";
    fs::path readOnlyFolder = folders / "Stick" / "Drovane";
    fs::path notAFolder = folders / "notes.txt";
    MainWindowRig rig;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SettingsWindow> settings;
    SyncSettings* page = nullptr;
};

TEST_F(SyncFailureWindowTest, AFailedTestIsRedWithAWarning) {
    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    ASSERT_TRUE(openSyncPage());
    ASSERT_TRUE(typeFolder(notAFolder / "Drovane"));
    ASSERT_TRUE(runTest());
    EXPECT_TRUE(page->form().messageIsFailure()) << page->messageLabel()->text().toStdString();
    EXPECT_EQ(page->messageLabel()->palette().color(QPalette::WindowText), Theme::red());
    ASSERT_TRUE(page->messageIcon()->isVisible());
    EXPECT_EQ(page->messageIcon()->icon(), Codicon::warning);
    EXPECT_GT(pixelsOfHue(page->messageIcon()->grab().toImage(), Theme::red()), 10) << "a red warning";
    expectEveryLabelShowsItsText(page);

    // A test that passes reads as a success: no red, a check.
    ASSERT_TRUE(typeFolder(goodFolder));
    ASSERT_TRUE(runTest());
    EXPECT_FALSE(page->form().messageIsFailure()) << page->messageLabel()->text().toStdString();
    EXPECT_NE(page->messageLabel()->palette().color(QPalette::WindowText), Theme::red());
    EXPECT_EQ(page->messageIcon()->icon(), Codicon::passFilled);
    EXPECT_EQ(pixelsOfHue(page->messageIcon()->grab().toImage(), Theme::red()), 0) << "no red on a success";
}

// Every entry below `folder`, hidden ones included.
std::set<fs::path> entriesBelow(const fs::path& folder) {
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) found.insert(entry.path());
    return found;
}

// Test tries what the first sync would do: a folder that cannot take it fails in the folder's own words, one that
// can passes, and nothing is left in either. Pictures of a read-only folder's Test over the main window.
TEST_F(SyncFailureWindowTest, TheTestOfAFolderTellsWhatTheFirstSyncWouldMeet) {
    fs::create_directories(readOnlyFolder.parent_path() / "Vault");
    std::ofstream(readOnlyFolder.parent_path() / "Vault" / "manifest.vman") << "a vault is there";
    ReadOnlyMount readOnly(readOnlyFolder.parent_path());
    if (!readOnly.ok()) GTEST_SKIP() << "this test program may not mount";
    const auto refused = [](const fs::path& folder, const std::string& reason) {
        return QString::fromStdString("Cannot write to the sync folder " + folder.native() + ": " + reason + ".");
    };
    const fs::path withVault = readOnlyFolder.parent_path() / "Vault";
    const fs::path toBeMade = goodFolder.parent_path() / "New" / "Drovane";
    struct Case {
        fs::path folder;
        QString says;
        bool fails;
    };
    std::vector<Case> cases = {
        {withVault, refused(withVault, "it is read-only"), true},
        {readOnlyFolder / "Drovane",
         refused(readOnlyFolder / "Drovane", "it cannot be made: " + readOnlyFolder.native() + " is read-only"), true},
        {"/proc/nonexistent/drovane", refused("/proc/nonexistent/drovane", "it cannot be made in /proc"), true},
        {notAFolder, refused(notAFolder, "it is a file, not a folder"), true},
        {notAFolder / "Drovane", refused(notAFolder / "Drovane", notAFolder.native() + " is a file, not a folder"),
         true},
        {toBeMade, QStringLiteral("Folder reachable. No vault there yet; the first sync creates it."), false},
    };
    // Root writes anywhere, so a folder the user may not write is tried only by an ordinary user (the folder store's
    // own tests try it as one when they run as root).
    const fs::path locked = folders / "Locked";
    fs::create_directories(locked);
    if (::geteuid() != 0) {
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({locked, refused(locked, "permission denied"), true});
    }
    const std::set<fs::path> before = entriesBelow(folders.path());

    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    ASSERT_TRUE(openSyncPage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.native());
        ASSERT_TRUE(typeFolder(c.folder));
        ASSERT_TRUE(runTest());
        EXPECT_EQ(page->messageLabel()->text(), c.says);
        EXPECT_EQ(page->form().messageIsFailure(), c.fails);
        EXPECT_EQ(page->messageIcon()->icon(), c.fails ? Codicon::warning : Codicon::passFilled);
        expectEveryLabelShowsItsText(page);
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(entriesBelow(folders.path()), before) << "the tests left something behind";

    // The read-only folder's Test as a person sees it, over the main window at its smallest and default sizes.
    ASSERT_TRUE(typeFolder(withVault));
    ASSERT_TRUE(runTest());
    picturePageOverWindow(QStringLiteral("sync-test-read-only-folder"), refused(withVault, "it is read-only"));
}

// A full disk takes an empty file and a folder, and refuses only the bytes: the Test says it is full, in red, for the
// vault's folder and for one still to be made there, before Save would fail with the same words. Pictures in both
// appearances at the smallest and default sizes.
TEST_F(SyncFailureWindowTest, TheTestOfAFolderOnAFullDiskSaysTheDiskIsFull) {
    const fs::path disk = folders / "Full";
    fs::create_directories(disk);
    FullDisk full(disk);
    if (!full.ok()) GTEST_SKIP() << "this test program may not mount";
    fs::create_directories(disk / "Vault");
    std::ofstream(disk / "Vault" / "manifest.vman") << "a vault is there";
    ASSERT_TRUE(full.fill());
    const std::pair<fs::path, std::string> cases[] = {
        {disk / "Vault", "the disk is full"},
        {disk / "New" / "Drovane", "it cannot be made in " + disk.native() + ": the disk is full"},
    };
    const std::set<fs::path> before = entriesBelow(disk);

    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    ASSERT_TRUE(openSyncPage());
    for (const auto& [folder, reason] : cases) {
        SCOPED_TRACE(folder.native());
        ASSERT_TRUE(typeFolder(folder));
        ASSERT_TRUE(runTest());
        EXPECT_EQ(page->messageLabel()->text(),
                  QString::fromStdString("Cannot write to the sync folder " + folder.native() + ": " + reason + "."));
        EXPECT_TRUE(page->form().messageIsFailure());
        EXPECT_EQ(page->messageIcon()->icon(), Codicon::warning);
        expectEveryLabelShowsItsText(page);
    }
    EXPECT_EQ(entriesBelow(disk), before) << "the Test left something behind";
    picturePageOverWindow(QStringLiteral("sync-test-full-disk"),
                          QString::fromStdString("Cannot write to the sync folder " + cases[1].first.native() + ": " +
                                                 cases[1].second + "."));
}

TEST_F(SyncFailureWindowTest, AReadOnlySyncFolderIsToldInItsOwnWordsEverywhereAPersonLooks) {
    ReadOnlyMount readOnly(readOnlyFolder);
    if (!readOnly.ok()) GTEST_SKIP() << "this test program may not mount";
    const QString reason = QString::fromStdString(SyncError::folder(readOnlyFolder.native(), EROFS).what());
    ASSERT_EQ(reason, "Cannot write to the sync folder " + QString::fromStdString(readOnlyFolder.native()) +
                          ": it is read-only.");

    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    ASSERT_TRUE(openSyncPage());
    ASSERT_TRUE(typeFolder(readOnlyFolder));
    ASSERT_TRUE(waitUntil([&] { return page->saveButton()->isEnabled(); }));
    // The save says "Saved." at once; the sync it asks for may fail before this test looks, so what the page said
    // is kept as it is said.
    auto saidSaved = std::make_shared<bool>(false);
    SyncMethodForm& form = page->form();
    QObject::connect(&form, &SyncMethodForm::changed, &form, [&form, saidSaved] {
        if (form.message() == SyncMethodForm::savedText) *saidSaved = true;
    });
    ASSERT_TRUE(resizeForReal(settings.get(), settings->size()));
    ASSERT_TRUE(click(page->saveButton()));
    EXPECT_TRUE(waitUntil([&] { return *saidSaved; })) << "the save was confirmed";
    ASSERT_EQ(rig.sync->config(), RemoteConfig::folder(readOnlyFolder));
    settle();  // the sync the save asked for, which nobody announced

    // The Sync page: no stale "Saved.", the status says why.
    ASSERT_EQ(rig.sync->status(), SyncCoordinator::Status::error(reason));
    EXPECT_TRUE(waitUntil([&] { return !page->messageLabel()->isVisible(); })) << "\"Saved.\" is not the news";
    EXPECT_EQ(page->statusLabel()->text(), reason);
    expectEveryLabelShowsItsText(page);

    // The heads-up, without "Sync now": whole, and on the screen.
    ASSERT_TRUE(NotchHUD::shared().isShown());
    EXPECT_EQ(NotchHUD::shared().message(), (NotchHUD::Message{"Sync failed", reason}));
    // A line may break inside the folder's path (at a hyphen, or anywhere in a long name), so the lines are
    // compared with the reason without their spaces.
    const QStringList lines = NotchHUD::detailShown(reason);
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(reason).remove(QLatin1Char(' ')))
        << "no part of it cut off: " << lines.join(QLatin1Char('|')).toStdString();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(NotchHUD::shared().panel()->geometry()));
    EXPECT_GE(NotchHUD::shared().panel()->height(),
              int(NotchHUD::contentHeightFor(reason)) - 1);

    // The footer's card names the reason, not only "Sync error".
    settings->close();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    for (bool dark : {false, true}) {
        useAppearance(dark);
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (QSize size : {MainWindow::minimumSize, MainWindow::defaultSize}) {
            SCOPED_TRACE((appearance + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            ASSERT_TRUE(resizeForReal(window.get(), size));
            rig.pump();  // the columns spring to their places for the new width on the rig's clock
            ASSERT_FALSE(window->findChild<MainWorkspace*>()->isAnimating());
            MainMenuCard* card = openMenuCard();
            ASSERT_NE(card, nullptr);
            ASSERT_NE(card->syncProblem(), nullptr);
            EXPECT_TRUE(card->syncProblem()->isVisible());
            EXPECT_EQ(card->syncProblem()->text(), reason);
            EXPECT_EQ(card->syncProblem()->palette().color(QPalette::WindowText), Theme::red());
            expectEveryLabelShowsItsText(card);
            EXPECT_TRUE(liesWithin(card, card->window()));
            const QString name = QStringLiteral("sync-failure-%1x%2-%3").arg(size.width()).arg(size.height()).arg(
                appearance);
            render(window.get(), QStringLiteral("main-window-") + name);
            render(MenuPanelController::shared().panel(), QStringLiteral("menu-card-") + name);
            ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
            ASSERT_TRUE(waitUntil([] {
                return MenuPanelController::shared().panel() == nullptr ||
                       !MenuPanelController::shared().panel()->isVisible();
            }));
        }
        NotchHUD::shared().show(QStringLiteral("Sync failed"), reason, 60);
        ASSERT_TRUE(waitUntil([] { return NotchHUD::shared().contentOpacity() >= 1; }));
        render(NotchHUD::shared().panel(), QStringLiteral("heads-up-sync-failure-") + appearance);
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
