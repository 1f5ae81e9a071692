// The sidebar footer and the application menu card as widgets over a real session, sync coordinator and update
// manager: the footer's two orientations, its dot and hint, the card it opens and where, the card's rows and what
// a click on each does, and renderings of both.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "AppTest.h"
#include "DesktopInput.h"
#include "FooterRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/MainMenuCard.h"
#include "UI/Main/MenuCardRow.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/Theme.h"
#include "UI/Update/UpdateIconButton.h"
#include "XServerStall.h"

namespace drovane::test {
namespace {

using Action = MainMenu::Action;

// Each test gets its own rig, the footer it shows, and a log of whether a card panel existed as
// each command arrived.
class SidebarFooterTest : public ::testing::Test {
  protected:
    // The panel controller is shared across tests, so a card left open would show up in the next
    // test's panel() checks. Processing events lets the close take effect before the next test
    // starts.
    void TearDown() override {
        if (MenuPanel* panel = MenuPanelController::shared().panel()) panel->close();
        QApplication::processEvents();
    }

    // A footer shown in a window of its own at `width`.
    std::unique_ptr<QWidget> showFooter(bool vertical, int width) {
        // The window owns the footer through Qt parenting. The footer member is a raw pointer that
        // stays valid only while the returned window lives.
        auto window = std::make_unique<QWidget>();
        footer = new SidebarFooter(services(), vertical, window.get());
        footer->setFixedWidth(width);
        // adjustSize takes the height from the layout at the fixed width, and the window is then
        // sized to that, so the footer fills it exactly.
        footer->adjustSize();
        window->resize(footer->size());
        window->move(300, 300);
        window->show();
        // Geometry reads and clicks that follow need a mapped window; otherwise positions may not
        // be final.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), exposeTimeout));
        return window;
    }

    // The rig's services, noting whether a card was on screen when each command arrived.
    SidebarFooterModel::Services services() {
        SidebarFooterModel::Services services = rig.services();
        // Captures the rig's own perform by value and calls it after noting whether a card was
        // open. The wrapper also captures this, so services handed out must not outlive the
        // fixture.
        services.perform = [this, record = services.perform](AppMenu::Action action) {
            cardOpenAtCommand.push_back(MenuPanelController::shared().panel() != nullptr);
            record(action);
        };
        return services;
    }

    // Returns null when no panel shows, or when its content is not a MainMenuCard.
    MainMenuCard* openCard() {
        footer->openMenu();
        MenuPanel* panel = shownPanel();
        return panel ? qobject_cast<MainMenuCard*>(panel->content()) : nullptr;
    }

    // The controller's panel once it is on screen. Null, with a failure saying why, when none opened or the
    // controller dismissed it (and will delete it) before it showed.
    static MenuPanel* shownPanel() {
        // A QPointer, so that if the controller deletes the panel during the wait it turns null
        // instead of dangling.
        QPointer<MenuPanel> panel = MenuPanelController::shared().panel();
        if (!panel) {
            ADD_FAILURE() << "no card opened";
            return nullptr;
        }
        // Gone covers both cases: the panel was deleted, or the controller now holds a different
        // panel.
        const auto gone = [&] { return !panel || MenuPanelController::shared().panel() != panel; };
        const bool exposed = waitUntil(
            [&] { return gone() || (panel->windowHandle() && panel->windowHandle()->isExposed()); }, exposeTimeout);
        // Checked again after the wait, because waitUntil may have stopped on gone rather than on
        // exposure.
        if (gone()) {
            ADD_FAILURE() << "the card was dismissed before it showed";
            return nullptr;
        }
        // A timeout on exposure alone is reported as a failure, yet the panel is still returned so
        // the caller can go on.
        EXPECT_TRUE(exposed) << "the card did not show";
        return panel;
    }

    void finishSync() {
        // The same bounded drive as the model tests: at most five rounds, stopping as soon as the
        // status leaves syncing.
        for (int round = 0; round < 5 && rig.sync->status().kind == SyncCoordinator::Status::Kind::syncing; ++round) {
            rig.rig.background.runAll();
            rig.rig.time.runDue();
        }
    }

    FooterRig rig;
    SidebarFooter* footer = nullptr;
    std::vector<bool> cardOpenAtCommand;
};

// Screen coordinates let the card, which lives in its own top-level panel, be compared with the
// button inside the footer's window.
QRect globalRect(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// The column is 56 wide and the row 240. Side tips are enabled only in the column, and the row's
// button carries the hint as its tooltip.
TEST_F(SidebarFooterTest, RowPutsTheMenuFirstAndTheButtonsAtTheEndColumnCentresThem) {
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "column" : "row");
        auto window = showFooter(vertical, vertical ? 56 : 240);
        const QRect menu = footer->menuButton()->geometry();
        const QRect settings = footer->settingsButton()->geometry();
        EXPECT_FALSE(footer->updateButton()->isVisible()) << "nothing is offered: the update button takes no room";
        EXPECT_EQ(SideTip::sideTipsEnabled(footer->menuButton()), vertical);
        EXPECT_EQ(SideTip::sideTipsEnabled(footer->settingsButton()), vertical);
        if (vertical) {
            // Centres are compared with integer halves. For example, a 56-wide footer has its
            // centre at 28, so the button's left plus half its width must come to exactly 28.
            EXPECT_EQ(menu.left() + menu.width() / 2, footer->width() / 2);
            EXPECT_EQ(settings.left() + settings.width() / 2, footer->width() / 2);
            // QRect::bottom() is top plus height minus 1, hence the +1 before the spacing.
            EXPECT_EQ(settings.top(), menu.bottom() + 1 + SidebarFooter::spacing);
        } else {
            EXPECT_EQ(menu.left(), SidebarFooter::horizontalInset);
            // QRect::right() is likewise left plus width minus 1, so the settings button ends one
            // inset short of the last pixel.
            EXPECT_EQ(settings.right(), footer->width() - 1 - SidebarFooter::horizontalInset);
            EXPECT_EQ(menu.center().y(), settings.center().y());
            EXPECT_EQ(footer->menuButton()->toolTip(), "Personal: No sync");
        }
        EXPECT_EQ(footer->menuButton()->accessibleName(), "Drovane menu");
        EXPECT_EQ(footer->settingsButton()->accessibleName(), "Settings");
    }
}

TEST_F(SidebarFooterTest, DotAndHintFollowTheSyncStatus) {
    auto window = showFooter(false, 240);
    FooterMenuButton* menu = footer->menuButton();
    using Dot = SidebarFooterTexts::SyncDot;
    // Each state's own colour, told apart from the others (each stands at 3:1 on the window: see the theme's tests).
    EXPECT_EQ(menu->dotColor(), SidebarFooter::dotColor(Dot::fadedGray)) << "no sync: grey";
    // The grey must differ from each of the other three dot colours, not just match its own.
    for (Dot other : {Dot::green, Dot::blue, Dot::red}) EXPECT_NE(menu->dotColor(), SidebarFooter::dotColor(other));
    EXPECT_EQ(menu->toolTip(), "Personal: No sync");

    rig.configureSync();
    EXPECT_EQ(menu->dotColor(), SidebarFooter::dotColor(Dot::green));
    EXPECT_EQ(menu->toolTip(), "Personal: Sync ready");

    rig.sync->syncNow(false);
    EXPECT_EQ(menu->dotColor(), SidebarFooter::dotColor(Dot::blue));
    EXPECT_EQ(menu->toolTip(), "Personal: Syncing\u2026");
    // Once the run ends, the hint changes from Syncing to the time of the last sync.
    finishSync();
    EXPECT_EQ(menu->toolTip(), "Personal: Synced 5 minutes ago");

    // A remote folder that is gone: the run fails, and the hint is the failure's own text alone.
    rig.rig.session().lock();
    rig.rig.unlock();
    const std::filesystem::path gone = rig.rig.dataHome() / "gone";
    // A folder under the data home that was never created, so the next run fails.
    rig.sync->apply(RemoteConfig::folder(gone), std::nullopt, false);
    rig.sync->syncNow(false);
    finishSync();
    // Stops the test here if the run did not fail, since the dot and hint checks below would then
    // test nothing.
    ASSERT_EQ(rig.sync->status().kind, SyncCoordinator::Status::Kind::error);
    EXPECT_EQ(menu->dotColor(), SidebarFooter::dotColor(Dot::red));
    // An error's hint is the status text alone, with no workspace prefix, as in the texts table.
    EXPECT_EQ(menu->toolTip(), rig.sync->status().text);
    EXPECT_FALSE(menu->toolTip().startsWith("Personal"));
}

TEST_F(SidebarFooterTest, MenuButtonOutsideAWindowOpensNothing) {
    // A footer with no parent window. openMenu must leave the controller with no panel.
    SidebarFooter unplaced(services(), false);
    unplaced.openMenu();
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
}

TEST_F(SidebarFooterTest, CardOpensAboveTheRowsButtonAndBesideTheColumns) {
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "column" : "row");
        auto window = showFooter(vertical, vertical ? 56 : 240);
        // The row's window sits low so there is room above its button for the card; the column's
        // sits high so the card fits beside it. Processing events lets the move land before
        // geometry is read.
        window->move(300, vertical ? 100 : 600);
        QApplication::processEvents();
        QTest::mouseClick(footer->menuButton(), Qt::LeftButton);
        MenuPanel* panel = shownPanel();
        ASSERT_NE(panel, nullptr);
        auto* card = qobject_cast<MainMenuCard*>(panel->content());
        ASSERT_NE(card, nullptr);
        const QRect button = globalRect(footer->menuButton());
        const QRect shown = globalRect(card);
        if (vertical) {
            // Column: right()+1 is the first pixel past the button, and the card starts 8 px
            // beyond it with its top aligned. A 1 px tolerance allows for rounding.
            EXPECT_NEAR(shown.left(), button.right() + 1 + 8, 1);
            EXPECT_NEAR(shown.top(), button.top(), 1);
        } else {
            EXPECT_NEAR(shown.left(), button.left(), 1);
            // Row: bottom()+1 is the first pixel below the card, which must sit 4 px above the
            // button's top.
            EXPECT_NEAR(shown.bottom() + 1, button.top() - 4, 1);
        }
        // Closed on each pass so the next orientation starts with no panel.
        panel->close();
        QApplication::processEvents();
    }
}

TEST_F(SidebarFooterTest, WithoutSyncTheSyncRowIsDimmedSaysOffAndIgnoresClicks) {
    auto window = showFooter(false, 240);
    MainMenuCard* card = openCard();
    ASSERT_NE(card, nullptr);
    // Without sync, the header shows the status No sync.
    EXPECT_EQ(card->headerLine()->text(), "Personal \u00B7 No sync");

    const struct {
        Action action;
        QString title;
        std::optional<QString> trailing;
        bool enabled;
        Codicon icon;
    } expected[] = {
        {Action::syncNow, "Sync now", QString("Off"), false, Codicon::sync},
        {Action::quickAccess, "Quick Access", QString("Ctrl+Alt+Space"), true, Codicon::search},
        {Action::checkForUpdates, "Check for updates", QString("Off"), true, Codicon::cloudDownload},
        {Action::workspaces, "Workspaces", std::nullopt, true, Codicon::layers},
        {Action::settings, "Settings", QString("Ctrl+,"), true, Codicon::settingsGear},
        {Action::lock, "Lock Drovane", QString("Ctrl+Shift+L"), true, Codicon::lock},
        {Action::quit, "Quit", QString("Ctrl+Q"), true, Codicon::signOut},
    };
    // rows() keeps the table's order, and row(action) must return the very same widget as the
    // positional entry.
    ASSERT_EQ(card->rows().size(), std::size(expected));
    for (size_t index = 0; index < std::size(expected); ++index) {
        const MenuCardRow* row = card->rows()[index];
        SCOPED_TRACE(row->title().toStdString());
        EXPECT_EQ(row, card->row(expected[index].action));
        EXPECT_EQ(row->title(), expected[index].title);
        EXPECT_EQ(row->trailing(), expected[index].trailing);
        EXPECT_EQ(row->isEnabled(), expected[index].enabled);
        EXPECT_EQ(row->icon(), expected[index].icon);
        EXPECT_EQ(row->height(), MenuCardRow::rowHeight);
    }

    MenuCardRow* syncNow = card->row(Action::syncNow);
    // The pointer entering a disabled row must give no hover state and must keep the arrow cursor.
    sendEnter(syncNow);
    EXPECT_FALSE(syncNow->isHovering()) << "a disabled row shows no hover";
    EXPECT_EQ(syncNow->cursor().shape(), Qt::ArrowCursor);
    // A click on the disabled row neither closes the card nor starts a sync, so the status stays
    // off.
    QTest::mouseClick(syncNow, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(MenuPanelController::shared().panel(), nullptr) << "the card stays";
    EXPECT_EQ(rig.sync->status().kind, SyncCoordinator::Status::Kind::off);
}

TEST_F(SidebarFooterTest, RowsCloseTheCardBeforeTheirActionRuns) {
    const struct {
        Action action;
        std::vector<FooterRig::Command> commands;
    } cases[] = {
        {Action::workspaces, {{AppMenu::Action::openSettings, "vault"}}},
        {Action::settings, {{AppMenu::Action::openSettings, "security"}}},
        {Action::quickAccess, {{AppMenu::Action::toggleQuickAccess, "security"}}},
        {Action::quit, {{AppMenu::Action::quit, "security"}}},
    };
    auto window = showFooter(false, 240);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.action));
        // The stored tab is security on every pass, so Quick Access and Quit carry it unchanged
        // while Workspaces replaces it with vault.
        rig.rig.settings.setSettingsTab("security");
        rig.commands.clear();
        cardOpenAtCommand.clear();
        MainMenuCard* card = openCard();
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card->row(c.action), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(rig.commands, c.commands);
        // Exactly one command arrived, and the card was already gone when it did.
        EXPECT_EQ(cardOpenAtCommand, std::vector<bool>{false});
        EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
    }

    // A card opened right after a row's action, on an X server slow to answer (as on a loaded machine): the
    // keyboard the closed card's window gave up reaches the program only once the new card is open, and the program
    // takes it for the person leaving the application unless the card tells it apart.
    {
        MainMenuCard* card = openCard();
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card->row(Action::settings), Qt::LeftButton);
        // The closed card's window must be gone from the X server before the stall, so that its
        // loss of focus is what queues behind the grab.
        ASSERT_TRUE(settleInput()) << "the closed card's window is gone from the X server";
        // The grab from another client holds the server for 1.5 s while the new card opens. The
        // stall's destructor at the end of the block waits until the grab is released.
        XServerStall slowServer(std::chrono::milliseconds(1500));
        footer->openMenu();
    }
    // Once the stall's block has ended, the server resumes and the delayed focus loss is delivered
    // after the new card exists.
    QPointer<MenuPanel> stayed = shownPanel();
    ASSERT_NE(stayed, nullptr) << "a card opened right after another's row stays open";
    // Once it has had the keyboard, the application losing it is the person leaving: the card closes.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == stayed->windowHandle(); }, exposeTimeout));
    ASSERT_TRUE(moveKeyboardAway());
    // A deleted panel or a hidden one both count as closed.
    EXPECT_TRUE(waitUntil([&] { return !stayed || !stayed->isVisible(); }, exposeTimeout)) << "the card stayed open";
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);

    std::optional<bool> cardOpenAtLock;
    // Records only the first state change: whether a panel still existed when the session locked.
    QObject::connect(&rig.rig.session(), &VaultSession::stateChanged, [&] {
        if (!cardOpenAtLock) cardOpenAtLock = MenuPanelController::shared().panel() != nullptr;
    });
    MainMenuCard* card = openCard();
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->row(Action::lock), Qt::LeftButton);
    EXPECT_EQ(rig.rig.session().state(), VaultSession::State::locked);
    // False here means the card had closed before the lock took effect.
    EXPECT_EQ(cardOpenAtLock, false);
}

// A build without an update key shows "Off" on the row; a person's click on it (real pointer input) closes the card
// and has the heads-up display say why, as the program shows every announcement of the update manager.
TEST_F(SidebarFooterTest, CheckForUpdatesWithoutAKeySaysWhyWhenClicked) {
    // Precondition: the rig's update manager has no public key, which is why the row says Off.
    ASSERT_TRUE(rig.updates->publicKey().empty());
    std::vector<std::pair<QString, QString>> announced;
    QObject::connect(rig.updates.get(), &UpdateManager::announcement,
                     [&](const QString& title, const QString& detail) { announced.emplace_back(title, detail); });
    auto window = showFooter(false, 240);
    ASSERT_TRUE(click(footer->menuButton()));
    // The real click arrives through the event loop, so the panel is waited for rather than read
    // at once.
    ASSERT_TRUE(waitUntil([] { return MenuPanelController::shared().panel(); }, exposeTimeout));
    MenuPanel* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    auto* card = qobject_cast<MainMenuCard*>(panel->content());
    ASSERT_NE(card, nullptr);
    MenuCardRow* row = card->row(Action::checkForUpdates);
    EXPECT_EQ(row->trailing(), QString("Off"));
    ASSERT_TRUE(reachableByClick(row));
    ASSERT_TRUE(click(row));
    // The announcement arrives asynchronously after the real click.
    ASSERT_TRUE(waitUntil([&] { return !announced.empty(); }, exposeTimeout)) << "the click said nothing";
    EXPECT_EQ(announced, (std::vector<std::pair<QString, QString>>{
                             {"This build has no update key", "Updates come with your package or build."}}));
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
    // The state stays idle, since no check was started.
    EXPECT_EQ(rig.updates->state(), UpdateState::idle());
}

TEST_F(SidebarFooterTest, SettingsButtonOpensTheLastPageWithoutWritingOne) {
    auto window = showFooter(false, 240);
    rig.rig.settings.setSettingsTab("browsers");
    // A single openSettings carries the stored browsers tab. The button writes no tab, unlike the
    // card's Settings row.
    QTest::mouseClick(footer->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(rig.commands, (std::vector<FooterRig::Command>{{AppMenu::Action::openSettings, "browsers"}}));
}

TEST_F(SidebarFooterTest, CardKeepsItsSnapshotUntilItIsOpenedAgain) {
    auto window = showFooter(false, 240);
    rig.configureSync();
    MainMenuCard* card = openCard();
    ASSERT_NE(card, nullptr);
    // With sync ready, this click starts a run.
    QTest::mouseClick(card->row(Action::syncNow), Qt::LeftButton);
    ASSERT_EQ(rig.sync->status().kind, SyncCoordinator::Status::Kind::syncing);

    // A card opened now takes the syncing snapshot.
    card = openCard();
    ASSERT_NE(card, nullptr);
    MenuCardRow* syncNow = card->row(Action::syncNow);
    EXPECT_FALSE(syncNow->isEnabled());
    EXPECT_EQ(syncNow->trailing(), QString("Syncing\u2026"));
    EXPECT_EQ(card->headerLine()->text(), "Personal \u00B7 Syncing\u2026");

    // Ending the run does not touch the open card. syncNow still points at that card's row.
    finishSync();
    EXPECT_FALSE(syncNow->isEnabled()) << "the open card shows the moment it opened";
    EXPECT_EQ(card->headerLine()->text(), "Personal \u00B7 Syncing\u2026");

    // Reopening gives the idle snapshot: the row is enabled with no trailing text, and the header
    // shows the last sync.
    card = openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->row(Action::syncNow)->isEnabled());
    EXPECT_EQ(card->row(Action::syncNow)->trailing(), std::nullopt);
    EXPECT_EQ(card->headerLine()->text(), "Personal \u00B7 Synced 5 minutes ago");
}

// The contents are positional aggregates, in the order workspaceName, statusText, shortcutLabel,
// updateText, syncAvailable and syncing, as the designated initialisers elsewhere show.
TEST(MainMenuCardRendering, CardInBothAppearances) {
    const struct {
        const char* name;
        MainMenu::Content content;
    } cases[] = {
        {"main-menu-card-no-sync",
         {"Personal", "Touch ID on \u00B7 no sync", "Ctrl+Alt+Space", "Up to date", false, false}},
        {"main-menu-card-syncing",
         {"A workspace with a name far too long for the card's header line", "Syncing\u2026", "Ctrl+Alt+Space",
          "2.4.1 available", true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderBothAppearances(
            c.name, [&] { return new MainMenuCard(c.content, {}, {}); },
            [&](QWidget* content, const QImage& picture, const QRect& area, bool) {
                auto* card = static_cast<MainMenuCard*>(content);
                // Even the long workspace name must keep the width within 40 px of cardWidth.
                EXPECT_GE(card->width(), MainMenuCard::cardWidth);
                EXPECT_LE(card->width(), MainMenuCard::cardWidth + 40) << "the header's long line never widens it";
                expectEveryLabelShowsItsText(card);
                for (const MenuCardRow* row : card->rows()) EXPECT_EQ(row->shownTitle(), row->title());
                // In the syncing case the line ends in an ellipsis either way, since the status
                // itself ends in one. In the no-sync case, an ellipsis would mean the short line
                // had been cut.
                EXPECT_EQ(card->headerLine()->shownText().endsWith(QChar(0x2026)), c.content.syncing);
                EXPECT_TRUE(showsSomething(picture.copy(area)));
            });
    }
}

TEST_F(SidebarFooterTest, FooterInBothAppearances) {
    // Sync is configured so the dot shows idle green in both renderings.
    rig.configureSync();
    for (bool vertical : {false, true}) {
        renderBothAppearances(
            vertical ? "sidebar-footer-column" : "sidebar-footer-row",
            [&] {
                auto* made = new SidebarFooter(services(), vertical);
                made->setFixedWidth(vertical ? 56 : 240);
                return made;
            },
            [](QWidget* content, const QImage& picture, const QRect& area, bool) {
                // The status dot's core shows the idle green over the icon's corner.
                auto* made = static_cast<SidebarFooter*>(content);
                // Point in the picture: the area's corner, plus the button's place in the footer,
                // plus the dot's centre within the button. It is scaled by the device pixel ratio
                // to reach physical pixels.
                const QPoint dot = area.topLeft() + made->menuButton()->geometry().topLeft() +
                                   FooterMenuButton::dotRect().center().toPoint();
                const QColor drawn = picture.pixelColor(dot * picture.devicePixelRatio());
                // A tolerance of 24 per channel lets the sampled core differ slightly from the
                // theme colour.
                EXPECT_LT(std::abs(drawn.green() - Theme::green().green()), 24);
                EXPECT_LT(std::abs(drawn.red() - Theme::green().red()), 24);
            });
    }
}

}  // namespace
}  // namespace drovane::test
