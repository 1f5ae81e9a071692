// The collapsed menu's rail over a real session: its items and rules in a window 900 points wide (where the menu
// is collapsed) with the footer in its column at the bottom, selection and glyph replays, side tips, the fixed
// entries' looks and context menu, scrolling, and renderings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "AppTest.h"
#include "FooterRig.h"
#include "Main/MainWindowState.h"
#include "Main/MenuLookStore.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Main/CollapsedMenu.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/RailItem.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/Popup/MenuList.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/SideTip/SideTipController.h"

namespace drovane::test {
namespace {

// Rail items read as their title; any other widget passed here is a rule and reads as an em dash,
// matching the outline in the pure rail tests.
QString railTitle(const QWidget* widget) {
    if (auto* item = qobject_cast<const RailItem*>(widget)) return item->item().title;
    return QStringLiteral("\u2014");
}

class CollapsedMenuTest : public ::testing::Test {
  protected:
    // The menu panel and side tip controllers are shared across tests, so whatever a test left
    // open is closed here, and events are run so the next test starts with neither showing.
    void TearDown() override {
        if (MenuPanel* panel = MenuPanelController::shared().panel()) panel->close();
        SideTipController::shared().leave();
        QApplication::processEvents();
    }

    // A window of `width` x 680 with the rail at its leading edge, as the frame places a collapsed menu.
    void showRail(int width = 900) {
        // Replaces any earlier window; the new window owns the layout and, through it, the menu.
        window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(window.get());
        // Zero margins and the stretch below put the rail flush at x = 0 at its own width rather
        // than the window's.
        row->setContentsMargins(0, 0, 0, 0);
        // The edit callback records each requested entry with the widget it should be anchored at.
        menu = new CollapsedMenu(footer.rig.session(), state, looks, footer.services(),
                                 [this](MenuEntry entry, QWidget* anchor) { edited.emplace_back(entry, anchor); });
        row->addWidget(menu);
        row->addStretch(1);
        window->resize(width, 680);
        window->move(100, 50);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), exposeTimeout));
    }

    // The rail's children top to bottom: item titles and "—" for the rules.
    std::vector<QString> outline() const {
        // Items and rules come from separate lists, so their positions in menu coordinates are
        // collected and sorted by y (then title) to recover the order on screen.
        std::vector<std::pair<int, QString>> placed;
        for (RailItem* item : menu->items()) placed.emplace_back(item->mapTo(menu, QPoint()).y(), railTitle(item));
        for (QWidget* rule : menu->rules()) placed.emplace_back(rule->mapTo(menu, QPoint()).y(), railTitle(rule));
        std::ranges::sort(placed);
        std::vector<QString> titles;
        for (const auto& [y, title] : placed) titles.push_back(title);
        return titles;
    }

    // Returns the first item with that title, or null. Adding a category rebuilds the items, so a
    // pointer found before must be looked up again afterwards.
    RailItem* item(const QString& title) const {
        for (RailItem* item : menu->items())
            if (item->item().title == title) return item;
        return nullptr;
    }

    void addCategory(const QString& name) {
        // A null id creates a new category; processing events lets the session's change reach the
        // rail before the test reads it.
        footer.rig.session().saveCategory(std::nullopt, name, QStringLiteral("briefcase"), QStringLiteral("orange"));
        QApplication::processEvents();
    }

    FooterRig footer;
    // State and looks are built on the rig's settings, so footer must stay declared first to be
    // constructed before them.
    MainWindowState state{footer.rig.settings};
    MenuLookStore looks{footer.rig.settings};
    std::unique_ptr<QWidget> window;
    CollapsedMenu* menu = nullptr;
    std::vector<std::pair<MenuEntry, QWidget*>> edited;
};

const std::vector<QString> kinds = {"Login", "API Key", "Database", "Webhook", "Secure Note", "SSH Key"};

TEST_F(CollapsedMenuTest, AtWidth900TheRailListsViewsRuleKindsAndTheFooterColumn) {
    showRail(900);
    std::vector<QString> expected = {"Overview", "All items", "Favorites", "Recent", "\u2014"};
    expected.insert(expected.end(), kinds.begin(), kinds.end());
    EXPECT_EQ(outline(), expected);
    EXPECT_EQ(menu->width(), CollapsedMenu::columnWidth);

    for (RailItem* railItem : menu->items()) {
        EXPECT_EQ(railItem->size(), QSize(RailItem::itemWidth, RailItem::itemHeight));
        // Each tile is centred in the column: x = (columnWidth - itemWidth) / 2, rounded down.
        EXPECT_EQ(railItem->mapTo(menu, QPoint()).x(), (CollapsedMenu::columnWidth - RailItem::itemWidth) / 2);
    }
    const int lastItemBottom = menu->items().back()->mapTo(menu, QPoint(0, RailItem::itemHeight)).y();
    SidebarFooter* column = menu->footer();
    EXPECT_TRUE(column->isVertical());
    // QRect's bottom is top + height - 1, so a footer touching the menu's bottom edge has bottom
    // equal to height - 1.
    EXPECT_EQ(column->geometry().bottom(), menu->height() - 1) << "the footer stands at the bottom";
    EXPECT_GT(column->geometry().top(), lastItemBottom);
    EXPECT_GT(column->settingsButton()->mapTo(menu, QPoint()).y(), column->menuButton()->mapTo(menu, QPoint()).y());

    for (QLabel* label : menu->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible()) << "no text until the pointer rests on a tile: "
                                         << label->text().toStdString();
}

TEST_F(CollapsedMenuTest, CategoriesComeBetweenTwoRulesAsTheyAreAdded) {
    showRail();
    addCategory("Work");
    addCategory("Banking");
    // Banking precedes Work although Work was added first.
    std::vector<QString> expected = {"Overview", "All items", "Favorites", "Recent",
                                     "\u2014",   "Banking",   "Work",      "\u2014"};
    expected.insert(expected.end(), kinds.begin(), kinds.end());
    EXPECT_EQ(outline(), expected);
    EXPECT_EQ(item("Work")->iconName(), "briefcase");
    EXPECT_EQ(item("Work")->colorName(), "orange");
    // A category tile lists no context menu items, and opening one leaves the shared panel empty.
    EXPECT_TRUE(item("Work")->contextMenuTitles().isEmpty());
    item("Work")->openContextMenu();
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr) << "a category item has no context menu";
}

TEST_F(CollapsedMenuTest, ClickSelectsAndReplaysOnlyOnBecomingSelected) {
    // Set before the rail exists, so the items start from a selection none of them matches.
    state.setSelection(SidebarSelection::tag("work"));
    showRail();
    for (RailItem* railItem : menu->items()) EXPECT_FALSE(railItem->isSelected()) << "a tag highlights no item";

    RailItem* favorites = item("Favorites");
    QTest::mouseClick(favorites, Qt::LeftButton);
    EXPECT_EQ(state.selection(), SidebarSelection::favorites());
    EXPECT_TRUE(favorites->isSelected());
    EXPECT_TRUE(favorites->isChecked());
    // The pulse counts replays; becoming selected by a click raises it at least once.
    const int replays = favorites->pulse()->value();
    EXPECT_GE(replays, 1);

    QTest::mouseClick(favorites, Qt::LeftButton);
    EXPECT_EQ(state.selection(), SidebarSelection::favorites()) << "clicking the selected item keeps it";
    EXPECT_TRUE(favorites->isChecked());
    EXPECT_EQ(favorites->pulse()->value(), replays) << "staying selected replays nothing";

    RailItem* ssh = item("SSH Key");
    const int sshReplays = ssh->pulse()->value();
    // Selecting through the state rather than a click replays exactly once and moves the highlight
    // off Favorites.
    state.setSelection(SidebarSelection::type(ItemType::sshKey));
    EXPECT_TRUE(ssh->isSelected());
    EXPECT_FALSE(favorites->isSelected());
    EXPECT_EQ(ssh->pulse()->value(), sshReplays + 1);

    // An item shown already selected does not replay.
    addCategory("Work");
    // Looked up anew: the rebuilt SSH Key tile is selected from the start, and its pulse count of
    // 0 shows it never replayed.
    EXPECT_TRUE(item("SSH Key")->isSelected());
    EXPECT_EQ(item("SSH Key")->pulse()->value(), 0);
}

TEST_F(CollapsedMenuTest, PointerReplaysOnEnteringAndShowsTheTitleBeside) {
    showRail();
    RailItem* recent = item("Recent");
    EXPECT_EQ(recent->accessibleName(), "Recent");
    sendEnter(recent);
    // Entering replays once; the side tip may still be waiting on its delay, so either pending or
    // already visible passes.
    EXPECT_EQ(recent->pulse()->value(), 1);
    EXPECT_TRUE(SideTipController::shared().isPending() || SideTipController::shared().isVisible());
    ASSERT_TRUE(waitUntil([] { return SideTipController::shared().isVisible(); }));
    EXPECT_EQ(SideTipController::shared().shownText(), "Recent");
    // The tip opens beside the tile, starting right of the tile's right edge in screen
    // coordinates.
    EXPECT_GT(SideTipController::shared().tipGeometry().left(), recent->mapToGlobal(QPoint(recent->width(), 0)).x());

    sendLeave(recent);
    EXPECT_EQ(recent->pulse()->value(), 1) << "leaving replays nothing";
    // Leaving cancels a pending tip at once, while a visible one is only awaited to hide.
    EXPECT_FALSE(SideTipController::shared().isPending());
    ASSERT_TRUE(waitUntil([] { return !SideTipController::shared().isVisible(); }));
}

TEST_F(CollapsedMenuTest, CustomisedEntryShowsItsLookAndOffersReset) {
    showRail();
    RailItem* login = item("Login");
    const MenuLook standard = MenuEntry(MenuEntry::login).defaultLook();
    EXPECT_EQ(login->iconName(), standard.icon);
    // Uncustomised, only the change item is offered; customising below adds Reset to default as
    // row 1.
    EXPECT_EQ(login->contextMenuTitles(), QStringList{"Change icon and colour\u2026"});

    looks.set(MenuEntry::login, QStringLiteral("drovane.shield"), QStringLiteral("pink"));
    EXPECT_EQ(login->iconName(), "drovane.shield");
    EXPECT_EQ(login->colorName(), "pink");
    EXPECT_EQ(login->contextMenuTitles(), (QStringList{"Change icon and colour\u2026", "Reset to default"}));

    login->openContextMenu();
    MenuPanel* panel = MenuPanelController::shared().panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, exposeTimeout));
    auto* list = panel->findChild<MenuList*>();
    ASSERT_NE(list, nullptr);
    // Held to tell when the keyboard has left this first menu's window.
    const QWindow* first = panel->windowHandle();
    // Row 1 is Reset to default; it clears the customisation, and the tile falls back to the
    // default look and the single menu item.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(1).center());
    QApplication::processEvents();
    // The menu took the keyboard. Once it has gone Qt waits a moment for another window of the program to take it,
    // then counts the program as inactive and closes every popup open then: the next menu is opened after that.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() != first; }, exposeTimeout));
    EXPECT_FALSE(looks.isCustomised(MenuEntry::login));
    EXPECT_EQ(login->iconName(), standard.icon);
    EXPECT_EQ(login->colorName(), standard.color);
    EXPECT_EQ(login->contextMenuTitles(), QStringList{"Change icon and colour\u2026"});

    login->openContextMenu();
    panel = MenuPanelController::shared().panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, exposeTimeout));
    list = panel->findChild<MenuList*>();
    ASSERT_NE(list, nullptr);
    // Row 0, the change item, calls the edit callback instead of changing the look itself.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    QApplication::processEvents();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].first, MenuEntry::login);
    EXPECT_EQ(edited[0].second, login) << "the editor is anchored at the item";
}

TEST_F(CollapsedMenuTest, ManyCategoriesScrollWhileTheFooterStays) {
    showRail(900);
    // Shrinking to 420 high after showing leaves too little room for twelve more tiles, so the
    // rail must scroll.
    window->resize(900, 420);
    // Names are padded to two digits, Category 00 to Category 11.
    for (int index = 0; index < 12; ++index) addCategory(QStringLiteral("Category %1").arg(index, 2, 10, QChar('0')));
    QApplication::processEvents();
    const QRect footerPlace = menu->footer()->geometry();
    QScrollBar* bar = menu->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // The rail scrolls with its scroll bar hidden, so a range above zero alone shows it can
    // scroll.
    EXPECT_FALSE(bar->isVisible());
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // Scrolling to the end moves only the tiles: the footer keeps its place at the bottom, outside
    // what scrolls.
    EXPECT_EQ(menu->footer()->geometry(), footerPlace);
    EXPECT_EQ(footerPlace.bottom(), menu->height() - 1);
}

TEST_F(CollapsedMenuTest, RailInBothAppearances) {
    addCategory("Work");
    addCategory("Banking");
    looks.set(MenuEntry::recent, QStringLiteral("drovane.shield"), QStringLiteral("purple"));
    state.setSelection(SidebarSelection::all());
    // Syncing is configured so the footer in the renderings shows an idle sync status.
    footer.configureSync();
    renderBothAppearances(
        "collapsed-menu",
        [&] {
            // Built without an edit callback; the fixed height of 760 lets the checks below expect
            // every tile inside the rendered area.
            auto* rail = new CollapsedMenu(footer.rig.session(), state, looks, footer.services());
            rail->setFixedHeight(760);
            return rail;
        },
        [](QWidget* content, const QImage& picture, const QRect& area, bool) {
            // Every tile whole inside the column and drawn, the selected one (All) among them; the footer at the foot.
            auto* rail = static_cast<CollapsedMenu*>(content);
            EXPECT_EQ(rail->width(), CollapsedMenu::columnWidth);
            // The pixel one in from the area's top-left corner serves as the background each
            // tile's drawing is measured against.
            const QColor background = picture.pixelColor(area.topLeft() + QPoint(1, 1));
            int selected = 0;
            for (RailItem* item : rail->items()) {
                const QRect place(item->mapTo(rail, QPoint()) + area.topLeft(), item->size());
                EXPECT_TRUE(area.contains(place)) << item->iconName().toStdString();
                // A contrast above 2 within a tile's place shows something was drawn there.
                EXPECT_GT(strongestContrast(picture, place, background), 2) << item->iconName().toStdString();
                selected += item->isSelected();
            }
            // Exactly one tile is highlighted, the All items view set as the selection above.
            EXPECT_EQ(selected, 1);
            const QRect footerPlace(rail->footer()->mapTo(rail, QPoint()), rail->footer()->size());
            EXPECT_EQ(footerPlace.bottom(), rail->height() - 1);
        });
}

}  // namespace
}  // namespace drovane::test
