// The settings window with the program's pages over a real session: which page it opens on, the tab bar, switching
// by click and by another part writing "settingsTab", and the window taking the page's size; pictures of every page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/WindowClosingQuit.h"
#include "SessionRig.h"
#include "Settings/PasswordChangeForm.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Settings/BrowserSettings.h"
#include "UI/Settings/SecuritySettings.h"
#include "UI/Settings/SettingsPage.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Settings/SyncSettings.h"
#include "UI/Settings/RemoteDraftFields.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/PillButton.h"
#include "Settings/RemoteDraft.h"
#include "Settings/SyncMethodForm.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Settings/VaultSettings.h"
#include "Update/UpdateManager.h"

namespace drovane::test {
namespace {

class SettingsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sync = &rig.startWithCoordinator();
        session = &rig.session();
        updates = std::make_unique<UpdateManager>(
            rig.settings, rig.time, rig.background, quit, reveal,
            UpdateManager::Configuration{{}, *AppVersion::parse("1.0"), rig.dataHome() / "cache", {}});
    }

    std::unique_ptr<SettingsWindow> makeWindow() {
        const AppEnvironment environment{rig.settings, *session, *sync, *updates, *clipboard, rig.time, rig.background};
        auto window =
            std::make_unique<SettingsWindow>(environment, AppParts::program(),
                                             [this](AppMenu::Action action, QWidget*) { performed.push_back(action); });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), drovane::test::waitBoundMilliseconds));
        return window;
    }

    static SettingsView& view(const SettingsWindow& window) { return *qobject_cast<SettingsView*>(window.content()); }

    // The window's content is the tab bar, a rule and the page: exactly 560 wide, and as high as the page plus the
    // bar; the window waits for the window manager to apply it.
    static void expectFitsPage(SettingsWindow& window) {
        SettingsView& content = view(window);
        const int expected = content.tabBar()->height() + 1 + content.page(content.tab())->shownHeight();
        EXPECT_TRUE(waitUntil([&] { return window.size() == QSize(560, expected); }))
            << window.width() << "x" << window.height() << ", want 560x" << expected;
        EXPECT_EQ(content.page(content.tab())->size(), QSize(560, content.page(content.tab())->shownHeight()));
    }

    SessionRig rig;
    VaultSession* session = nullptr;
    SyncCoordinator* sync = nullptr;
    WindowClosingQuit quit;
    FileManagerReveal reveal;
    std::unique_ptr<UpdateManager> updates;
    std::unique_ptr<Clipboard> clipboard = std::make_unique<Clipboard>(rig.fakeClipboard, rig.time);
    std::vector<AppMenu::Action> performed;
};

TEST_F(SettingsWindowTest, OpensOnTheStoredPageAndOnGeneralForAnythingElse) {
    const std::pair<std::optional<std::string>, SettingsTab> cases[] = {{std::nullopt, SettingsTab::general},
                                                                        {"security", SettingsTab::security},
                                                                        {"Sync", SettingsTab::general},
                                                                        {"", SettingsTab::general},
                                                                        {"vault", SettingsTab::vault}};
    for (const auto& [stored, expected] : cases) {
        if (stored)
            rig.settings.set(AppSettings::settingsTabKey, *stored);
        else
            rig.settings.remove(AppSettings::settingsTabKey);
        auto window = makeWindow();
        EXPECT_EQ(view(*window).tab(), expected) << stored.value_or("(absent)");
        EXPECT_TRUE(view(*window).page(expected)->isVisible());
        EXPECT_TRUE(view(*window).tabButton(expected)->isChecked());
        EXPECT_EQ(rig.settings.string(AppSettings::settingsTabKey), stored) << "opening writes nothing";
    }
}

TEST_F(SettingsWindowTest, TabsAppearInOrderWithTheirGlyphs) {
    auto window = makeWindow();
    const std::pair<QString, Codicon> expected[] = {{"General", Codicon::settingsGear},
                                                    {"Security", Codicon::shield},
                                                    {"Sync", Codicon::sync},
                                                    {"Browsers", Codicon::globe},
                                                    {"Vault", Codicon::archive}};
    int previousRight = -1;
    for (size_t i = 0; i < SettingsTabs::all.size(); ++i) {
        SettingsTabButton* button = view(*window).tabButton(SettingsTabs::all[i]);
        EXPECT_EQ(button->text(), expected[i].first);
        EXPECT_EQ(button->icon(), expected[i].second);
        EXPECT_GT(button->x(), previousRight) << "left to right in tab order";
        previousRight = button->geometry().right();
    }
    EXPECT_NE(qobject_cast<SecuritySettings*>(view(*window).page(SettingsTab::security)), nullptr);
    auto* vault = qobject_cast<VaultSettings*>(view(*window).page(SettingsTab::vault));
    ASSERT_NE(vault, nullptr);
    // Run from the build folder, outside an installation, the Vault page says the build's version.
    EXPECT_TRUE(vault->versionLabel()->text().contains(QRegularExpression("^\\d+\\.\\d+")))
        << vault->versionLabel()->text().toStdString();
}

TEST_F(SettingsWindowTest, AWriteOfSettingsTabSwitchesTheOpenWindowAndItTakesThePagesSize) {
    auto window = makeWindow();
    ASSERT_EQ(view(*window).tab(), SettingsTab::general);
    expectFitsPage(*window);

    rig.settings.setSettingsTab("vault");
    EXPECT_EQ(view(*window).tab(), SettingsTab::vault);
    EXPECT_TRUE(view(*window).page(SettingsTab::vault)->isVisible());
    EXPECT_FALSE(view(*window).page(SettingsTab::general)->isVisible());
    EXPECT_EQ(view(*window).page(SettingsTab::vault)->pageHeight(), 626) << "one workspace";
    expectFitsPage(*window);

    // A page that grows takes the window with it: a second workspace adds 36.
    ASSERT_TRUE(session->addWorkspace("Work", "", "").has_value());
    EXPECT_EQ(view(*window).page(SettingsTab::vault)->pageHeight(), 662);
    expectFitsPage(*window);

    // A text that names no page shows General and stays stored.
    rig.settings.set(AppSettings::settingsTabKey, "Vault");
    EXPECT_EQ(view(*window).tab(), SettingsTab::general);
    EXPECT_EQ(rig.settings.string(AppSettings::settingsTabKey), "Vault");
    expectFitsPage(*window);
}

TEST_F(SettingsWindowTest, StaysWhollyOnTheScreenAndScrollsAPageTallerThanTheScreen) {
    const auto onScreen = [](const SettingsWindow& window) {
        return window.screen()->availableGeometry().contains(window.frameGeometry());
    };
    const auto where = [](const SettingsWindow& window) {
        const QRect frame = window.frameGeometry();
        return "frame at " + std::to_string(frame.y()) + ", " + std::to_string(frame.height()) + " high, on a screen " +
               std::to_string(window.screen()->availableGeometry().height()) + " high";
    };
    rig.settings.setSettingsTab("vault");
    ASSERT_TRUE(session->addWorkspace("Work", "", "").has_value());
    auto window = makeWindow();
    expectFitsPage(*window);
    EXPECT_TRUE(waitUntil([&] { return onScreen(*window); })) << where(*window);
    EXPECT_FALSE(window->scrollArea()->verticalScrollBar()->isVisible());

    // Moved down by the person, then grown past the screen's height by more workspaces: it moves up, takes the
    // screen's height and scrolls, so the page's last row can still be reached.
    const QRect screen = window->screen()->availableGeometry();
    window->move(window->x(), screen.bottom() - window->frameGeometry().height() - 10);
    ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().top() > screen.top() + 5; }));
    for (const char* name : {"Home", "Club", "Travel"}) ASSERT_TRUE(session->addWorkspace(name, "", "").has_value());
    SettingsView& content = view(*window);
    ASSERT_GT(content.height(), screen.height());
    EXPECT_TRUE(waitUntil([&] { return onScreen(*window) && window->frameGeometry().height() == screen.height(); }))
        << where(*window);
    QScrollBar* bar = window->scrollArea()->verticalScrollBar();
    EXPECT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(window->width(), 560 + bar->width()) << "the bar takes no room from the page";
    bar->setValue(bar->maximum());
    const QPoint lastRow = content.mapTo(window.get(), QPoint(280, content.height() - 1));
    EXPECT_TRUE(window->rect().contains(lastRow));
    render(window.get(), QStringLiteral("settings-scrolled-light"));

    // Back to a page that fits: the window takes its size again.
    rig.settings.setSettingsTab("security");
    expectFitsPage(*window);
    EXPECT_TRUE(waitUntil([&] { return onScreen(*window); })) << where(*window);

    // The same in the dark, in a window made for it.
    useAppearance(true);
    rig.settings.setSettingsTab("vault");
    window = makeWindow();
    bar = window->scrollArea()->verticalScrollBar();
    EXPECT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    bar->setValue(bar->maximum());
    render(window.get(), QStringLiteral("settings-scrolled-dark"));
    useAppearance(false);
}

TEST_F(SettingsWindowTest, AClickOnATabShowsItsPageAndStoresIt) {
    auto window = makeWindow();
    QTest::mouseClick(view(*window).tabButton(SettingsTab::security), Qt::LeftButton);
    EXPECT_EQ(view(*window).tab(), SettingsTab::security);
    EXPECT_EQ(rig.settings.string(AppSettings::settingsTabKey), "security");
    EXPECT_EQ(view(*window).page(SettingsTab::security)->pageHeight(), 540);
    expectFitsPage(*window);
    for (SettingsTab tab : SettingsTabs::all)
        EXPECT_EQ(view(*window).tabButton(tab)->isChecked(), tab == SettingsTab::security);
}

TEST_F(SettingsWindowTest, KeepsItsSizeWhileTheSyncFormChangesAndSaveTakesARealClick) {
    // The sync form shows over an unlocked vault only: a session of its own with one.
    SessionRig unlocked;
    unlocked.makeVault(unlocked.defaultVault());
    SyncCoordinator& unlockedSync = unlocked.startWithCoordinator();
    unlocked.unlock();
    unlocked.settings.setSettingsTab("sync");
    const AppEnvironment environment{unlocked.settings, unlocked.session(), unlockedSync, *updates, *clipboard,
                                     unlocked.time,     unlocked.background};
    SettingsWindow window(environment, AppParts::program(), [](AppMenu::Action, QWidget*) {});
    ASSERT_TRUE(showForReal(&window, window.size()));
    auto* page = qobject_cast<SyncSettings*>(view(window).page(SettingsTab::sync));
    ASSERT_TRUE(page);
    const int top = page->mapTo(&window, QPoint()).y();
    const auto settled = [&](int height) { return waitUntil([&] { return window.height() == height; }); };
    // The form measures its new rows once they are laid out: the page's height settles a moment after a change.
    const auto pageSettled = [&] {
        for (int turn = 0; turn < 8; ++turn) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
        return waitUntil([&] { return window.height() >= view(window).tabBar()->height() + 1 + page->shownHeight(); });
    };

    // A longer form grows the window; a shorter one leaves it as it is, the page at its top.
    const auto choose = [&](RemoteDraft::Backend backend) {
        page->fields().chooser()->setSelection(QString::fromUtf8(RemoteDraft::rawValue(backend)));
        return pageSettled();
    };
    const int bar = view(window).tabBar()->height() + 1;
    ASSERT_TRUE(choose(RemoteDraft::Backend::github));
    const int grown = window.height();
    EXPECT_EQ(grown, bar + page->shownHeight());
    ASSERT_TRUE(choose(RemoteDraft::Backend::off));
    EXPECT_LT(bar + page->shownHeight(), grown);
    EXPECT_EQ(window.height(), grown);
    EXPECT_EQ(page->mapTo(&window, QPoint()).y(), top);

    // Another method and a path typed for real: the window only ever grows, and Save takes the click.
    ASSERT_TRUE(choose(RemoteDraft::Backend::folder));
    const int shown = window.height();
    EXPECT_EQ(shown, std::max(grown, bar + page->shownHeight()));
    QLineEdit* folder = page->fields().field(QStringLiteral("Folder"));
    ASSERT_TRUE(folder);
    ASSERT_TRUE(click(folder));
    ASSERT_TRUE(typeText(QStringLiteral("/tmp/drovane-settings-remote")));
    ASSERT_TRUE(pageSettled());
    ASSERT_TRUE(page->saveButton()->isEnabled());
    EXPECT_GE(window.height(), shown);
    EXPECT_TRUE(reachableByClick(page->saveButton()));
    ASSERT_TRUE(click(page->saveButton()));
    // The save's answer, once the work it started has run.
    EXPECT_TRUE(waitUntil(
        [&] {
            unlocked.background.runAll();
            return page->form().message().has_value();
        },
        20000))
        << "the click reached Save";
    EXPECT_GE(window.height(), shown) << "a message may grow the window, nothing shrinks it";

    // Another page takes its own height, its sections from the top.
    ASSERT_TRUE(click(view(window).tabButton(SettingsTab::security)));
    SettingsPage* security = view(window).page(SettingsTab::security);
    EXPECT_TRUE(settled(view(window).tabBar()->height() + 1 + security->shownHeight()));
    QWidget* first = security->layout()->itemAt(0)->layout()
                         ? security->layout()->itemAt(0)->layout()->itemAt(0)->widget()
                         : security->layout()->itemAt(0)->widget();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mapTo(security, QPoint()).y(), SettingsPage::margin);
}

// Before there is any vault the sync page says where its settings will come from, not that sync is off or locked.
TEST_F(SettingsWindowTest, WithNoVaultTheSyncPageSaysItsSettingsComeWithAVault) {
    auto window = makeWindow();
    auto* page = qobject_cast<SyncSettings*>(view(*window).page(SettingsTab::sync));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->lockedNote()->isVisibleTo(page));
    EXPECT_EQ(page->lockedNote()->text(),
              "There is no vault yet. Sync settings show here once you create one or connect an existing one.");
    EXPECT_TRUE(page->methodSection()->isHidden());
}

// Clicked to for real, Security and Browsers are as high as their sections: no empty canvas below the last one beyond
// the page's margin, whichever page was shown before.
TEST_F(SettingsWindowTest, EachPageClickedToIsAsHighAsItsSections) {
    rig.settings.setSettingsTab("vault");
    const AppEnvironment environment{rig.settings, *session, *sync, *updates, *clipboard, rig.time, rig.background};
    SettingsWindow window(environment, AppParts::program(), [](AppMenu::Action, QWidget*) {});
    ASSERT_TRUE(showForReal(&window, window.size()));
    for (SettingsTab tab : {SettingsTab::security, SettingsTab::browsers, SettingsTab::security}) {
        SCOPED_TRACE(SettingsTabs::label(tab).toStdString());
        ASSERT_TRUE(click(view(window).tabButton(tab)));
        ASSERT_EQ(view(window).tab(), tab);
        SettingsPage* page = view(window).page(tab);
        const int bar = view(window).tabBar()->height() + 1;
        ASSERT_TRUE(waitUntil([&] { return window.height() == bar + page->shownHeight(); }))
            << window.height() << " for a page of " << page->shownHeight();
        int lowest = 0;
        for (QWidget* section : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (section->isVisible()) lowest = std::max(lowest, section->geometry().bottom() + 1);
        ASSERT_GT(lowest, 0);
        const int below = window.height() - page->mapTo(&window, QPoint(0, lowest)).y();
        EXPECT_LE(below, SettingsPage::margin) << "empty canvas under the last section";
        EXPECT_GE(below, SettingsPage::margin - 1) << "the last section is cut";
    }
}

TEST_F(SettingsWindowTest, RendersEveryPageInBothAppearances) {
    session->createVault(QString::fromStdString(SessionRig::masterPassword));
    rig.background.runAll();
    ASSERT_EQ(session->state(), VaultSession::State::unlocked);
    for (bool dark : {false, true}) {
        useAppearance(dark);
        for (SettingsTab tab : SettingsTabs::all) {
            SettingsTabs::store(rig.settings, tab);
            auto window = makeWindow();
            expectFitsPage(*window);
            const QString name = QStringLiteral("settings-%1-%2")
                                     .arg(QString::fromUtf8(SettingsTabs::rawValue(tab).data()),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(showsSomething(render(window.get(), name)));
            expectEveryLabelShowsItsText(window.get());
        }
    }
    useAppearance(false);
}

// What was typed into the settings lives only while the window is shown: a typed master password, a connection
// message and a sync secret are gone after the window closes, and after a lock while it is open.
class UnlockedSettingsWindowTest : public SettingsWindowTest {
  protected:
    void SetUp() override {
        rig.makeVault(rig.defaultVault());
        SettingsWindowTest::SetUp();
        rig.unlock();
    }

    static SecuritySettings& security(const SettingsWindow& window) {
        return *qobject_cast<SecuritySettings*>(view(window).page(SettingsTab::security));
    }
    // Types the current password as a person does and a connection message as the Browsers page would say it.
    void typeIntoThePages(SettingsWindow& window) {
        SecuritySettings& page = security(window);
        ASSERT_TRUE(click(page.oldPasswordInput()->field()));
        ASSERT_TRUE(typeText(QStringLiteral("canary-master")));
        ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
        ASSERT_TRUE(typeText(QStringLiteral("canary-new")));
        ASSERT_EQ(page.passwordForm().oldPassword(), QStringLiteral("canary-master"));
        page.oldPasswordInput()->revealed()->setValue(true);
        qobject_cast<BrowserSettings*>(view(window).page(SettingsTab::browsers))
            ->connections()
            .setMessage(QStringLiteral("Could not write the manifest."));
    }
    static void expectNothingKept(SettingsWindow& window) {
        SecuritySettings& page = security(window);
        for (PasswordInput* input : {page.oldPasswordInput(), page.newPasswordInput(), page.confirmationInput()})
            EXPECT_TRUE(input->text().isEmpty()) << input->text().toStdString();
        EXPECT_TRUE(page.passwordForm().oldPassword().isEmpty());
        EXPECT_TRUE(page.passwordForm().newPassword().isEmpty());
        EXPECT_FALSE(page.oldPasswordInput()->isRevealed());
        EXPECT_FALSE(qobject_cast<BrowserSettings*>(view(window).page(SettingsTab::browsers))->connections().message());
    }
};

TEST_F(UnlockedSettingsWindowTest, ClosingTheWindowForgetsWhatWasTypedIntoItsPages) {
    rig.settings.set(AppSettings::settingsTabKey, "security");
    auto window = makeWindow();
    ASSERT_TRUE(showForReal(window.get(), window->size()));
    typeIntoThePages(*window);

    window->close();
    expectNothingKept(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), drovane::test::waitBoundMilliseconds));
    expectNothingKept(*window);
}

TEST_F(UnlockedSettingsWindowTest, LockingForgetsWhatWasTypedWhileTheWindowStaysOpen) {
    rig.settings.set(AppSettings::settingsTabKey, "security");
    auto window = makeWindow();
    ASSERT_TRUE(showForReal(window.get(), window->size()));
    typeIntoThePages(*window);

    session->lock();
    expectNothingKept(*window);
    rig.unlock();
    expectNothingKept(*window);
    EXPECT_TRUE(security(*window).oldPasswordInput()->isVisible());
}

}  // namespace
}  // namespace drovane::test
