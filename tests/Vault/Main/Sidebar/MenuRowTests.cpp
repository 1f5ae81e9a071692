/*
 * Widget tests of MenuRow over SidebarFixture's session, window state and look store. They cover
 * the background and selection mark by selection and hover, and clicking to select, with tags
 * compared canonically. They also cover the icon pulse counter, the count label, title elision,
 * and the context menu that offers look editing. Rows come from the row helper, which gives rows
 * with a menu entry an EntryTile over the fixture's look store, so changes made through the store
 * show in the row's tile.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "AppTest.h"
#include "SidebarFixture.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Main/EntryTile.h"
#include "UI/Main/MenuLookCard.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/SelectionMark.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"

using namespace drovane;

namespace {

class MenuRowTest : public ::testing::Test, public test::SidebarFixture {
  protected:
    // The leading-view factory receives the row's pulse. Rows without an entry get a plain QWidget
    // in place of a tile.
    std::unique_ptr<MenuRow> row(SidebarSelection target, std::optional<MenuEntry> entry = std::nullopt,
                                 std::optional<size_t> count = std::nullopt, const QString& title = "Row") {
        auto made = std::make_unique<MenuRow>(
            state, target, title, count, entry,
            [this, entry](IconPulse* pulse) -> QWidget* {
                if (entry) return new EntryTile(*entry, 22, looks, pulse);
                return new QWidget;
            },
            looks);
        // A fixed size so rendering and layout work before the row is shown.
        made->resize(216, MenuRow::rowHeight);
        return made;
    }
    // Action texts in menu order.
    static QStringList titles(QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        return texts;
    }
};

// Fill opacity over the primary colour: 0 when idle, 0.05 when hovered, and 0.1 when selected,
// hovered or not.
TEST_F(MenuRowTest, BackgroundBySelectionAndHover) {
    struct Row {
        bool selected;
        bool hovered;
        double opacity;
    };
    const Row table[] = {{false, false, 0}, {false, true, 0.05}, {true, false, 0.1}, {true, true, 0.1}};
    for (const Row& r : table) {
        // The row is built while another target is selected, so selecting it afterwards goes
        // through the change of selection.
        state.setSelection(SidebarSelection::recent());
        auto favorites = row(SidebarSelection::favorites());
        if (r.selected) state.setSelection(SidebarSelection::favorites());
        if (r.hovered) test::sendEnter(favorites.get());
        EXPECT_EQ(favorites->isSelected(), r.selected);
        EXPECT_EQ(favorites->isChecked(), r.selected) << "assistive technology sees the selection";
        const QColor expected =
            r.opacity == 0 ? QColor(Qt::transparent) : Theme::withOpacity(Theme::primary(), r.opacity);
        EXPECT_EQ(favorites->backgroundColor().rgba(), expected.rgba()) << r.selected << r.hovered;
        // The faint fill alone hardly tells the selection apart: the selected row alone carries the mark at its
        // leading edge, in the mark's colour, mirrored when the layout runs right to left.
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            favorites->setLayoutDirection(direction);
            // Rendering over the canvas colour makes the expected unselected pixel the fill
            // composited over the canvas.
            QImage picture(favorites->size(), QImage::Format_ARGB32);
            picture.fill(Theme::canvas());
            favorites->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            const QRectF mark =
                SelectionMark::rect(QRectF(favorites->rect()), MenuRow::inset, direction == Qt::RightToLeft);
            // The pixel at the centre of the mark's rectangle for this direction.
            const QColor painted = picture.pixelColor(mark.center().toPoint());
            const QColor wanted = r.selected ? SelectionMark::colour(MenuRow::selectedFill())
                                             : Theme::paintedOver(expected, Theme::canvas());
            // Up to 2 per channel is allowed for rounding in blending.
            const int apart =
                std::max({std::abs(painted.red() - wanted.red()), std::abs(painted.green() - wanted.green()),
                          std::abs(painted.blue() - wanted.blue())});
            EXPECT_LE(apart, 2) << painted.name().toStdString() << " for " << wanted.name().toStdString() << ", "
                                << r.selected << r.hovered << direction;
        }
    }
}

// With no selection, even the home row is not selected.
TEST_F(MenuRowTest, NoSelectionSelectsNoRow) {
    state.setSelection(std::nullopt);
    EXPECT_FALSE(row(SidebarSelection::home())->isSelected());
}

TEST_F(MenuRowTest, ClickSelectsTheTargetAndTagsCompareCanonically) {
    auto tag = row(SidebarSelection::tag("caf\u00e9"));
    tag->click();
    EXPECT_EQ(state.selection(), SidebarSelection::tag("cafe\u0301"));
    EXPECT_TRUE(tag->isSelected());
    tag->click();  // clicking the selected row keeps it selected
    EXPECT_TRUE(tag->isChecked());
}

// pulseValue counts replays of the pulse. Entering adds one, leaving adds none, becoming selected
// adds one, and a click on the row already selected adds none. A row built while already selected
// starts at 0.
TEST_F(MenuRowTest, PulseGrowsOnEnteringAndOnBecomingSelected) {
    state.setSelection(SidebarSelection::all());
    auto all = row(SidebarSelection::all(), MenuEntry::all);
    EXPECT_EQ(all->pulseValue(), 0) << "shown already selected: no replay";
    auto login = row(SidebarSelection::type(ItemType::login), MenuEntry::login);
    test::sendEnter(login.get());
    EXPECT_EQ(login->pulseValue(), 1);
    test::sendLeave(login.get());
    EXPECT_EQ(login->pulseValue(), 1) << "leaving replays nothing";
    test::sendEnter(login.get());
    EXPECT_EQ(login->pulseValue(), 2);
    login->click();
    EXPECT_EQ(login->pulseValue(), 3) << "becoming selected replays";
    login->click();
    EXPECT_EQ(login->pulseValue(), 3) << "the selected row replays nothing";
    EXPECT_EQ(all->pulseValue(), 0) << "becoming unselected replays nothing";
}

// A count of 0 still shows a label. The count is printed with no grouping separators, and a row
// with no count hides its label.
TEST_F(MenuRowTest, CountShowsZeroAndNoCountLeavesNoLabel) {
    auto counted = row(SidebarSelection::all(), std::nullopt, size_t(0));
    EXPECT_EQ(counted->countText(), "0");
    EXPECT_FALSE(counted->countLabel()->isHidden());
    counted->setCount(1234567);
    EXPECT_EQ(counted->countLabel()->text(), "1234567") << "no grouping separators";
    auto uncounted = row(SidebarSelection::home());
    EXPECT_TRUE(uncounted->countLabel()->isHidden());
}

// After an 80-character title is shown and laid out, the row keeps rowHeight. The title ends in an
// ellipsis (U+2026) and stops before the count label starts.
TEST_F(MenuRowTest, LongTitleStaysOnOneLine) {
    auto long_ = row(SidebarSelection::tag("t"), std::nullopt, size_t(3), QString(80, QChar('W')));
    long_->show();
    QApplication::processEvents();
    EXPECT_EQ(long_->height(), MenuRow::rowHeight);
    EXPECT_TRUE(long_->titleLabel()->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(long_->titleLabel()->geometry().right(), long_->countLabel()->geometry().left());
}

// "Reset to default" appears only while the entry is customised. Triggering it removes the
// override, the tile returns to the default colour and "{}" is stored.
TEST_F(MenuRowTest, EntryRowsOfferTheLookMenuAndResetOnlyWhenCustomised) {
    auto login = row(SidebarSelection::type(ItemType::login), MenuEntry::login);
    std::unique_ptr<QMenu> menu = login->makeContextMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()), QStringList{"Change icon and colour\u2026"});

    looks.set(MenuEntry::login, std::nullopt, QStringLiteral("red"));
    // The cast holds because the row helper gives entry rows an EntryTile.
    auto* tile = static_cast<EntryTile*>(login->leadingView());
    EXPECT_EQ(tile->colorName(), "red") << "the row's tile follows the store";
    menu = login->makeContextMenu();
    ASSERT_EQ(titles(menu.get()), (QStringList{"Change icon and colour\u2026", "Reset to default"}));
    // Index 1 is the reset action, per the titles just asserted.
    menu->actions()[1]->trigger();
    EXPECT_FALSE(looks.isCustomised(MenuEntry::login));
    EXPECT_EQ(tile->colorName(), "blue");
    EXPECT_EQ(rig.settings.string(MenuLookStore::menuLooksKey), "{}");
}

// A real context-menu event. The menu pops up asynchronously, hence the wait, and its parent is
// the row.
TEST_F(MenuRowTest, RightClickPopsUpTheMenuOwnedByTheRow) {
    auto login = row(SidebarSelection::type(ItemType::login), MenuEntry::login);
    login->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login.get(), drovane::test::waitBoundMilliseconds));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), login->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(login.get(), &click);
    ASSERT_TRUE(test::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(titles(menu), QStringList{"Change icon and colour\u2026"});
    EXPECT_EQ(menu->parent(), login.get());
    menu->close();
}

// A row without an entry and without a builder makes no menu. Once a builder is set, its actions
// alone appear.
TEST_F(MenuRowTest, RowsWithoutEntryHaveNoLookMenu) {
    auto tag = row(SidebarSelection::tag("work"));
    EXPECT_FALSE(tag->makeContextMenu());
    tag->setContextMenuBuilder([](QMenu& menu) { menu.addAction("Delete\u2026"); });
    EXPECT_EQ(titles(tag->makeContextMenu().get()), QStringList{"Delete\u2026"});
}

// "Change icon and colour…" opens the shared panel only for a row on screen. Done closes the panel
// asynchronously, hence the wait.
TEST_F(MenuRowTest, ChangeLookOpensTheEditorBesideTheRowOnlyWhileItIsShown) {
    auto hidden = row(SidebarSelection::type(ItemType::sshKey), MenuEntry::sshKey);
    hidden->makeContextMenu()->actions()[0]->trigger();
    EXPECT_FALSE(MenuPanelController::shared().panel()) << "a row not on screen opens nothing";

    auto shown = row(SidebarSelection::type(ItemType::sshKey), MenuEntry::sshKey);
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get(), drovane::test::waitBoundMilliseconds));
    shown->makeContextMenu()->actions()[0]->trigger();
    MenuPanel* panel = MenuPanelController::shared().panel();
    ASSERT_TRUE(panel);
    auto* card = panel->findChild<MenuLookCard*>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->entry(), MenuEntry::sshKey);
    EXPECT_EQ(card->titleLabel()->text(), "SSH Key");
    card->doneButton()->click();
    EXPECT_TRUE(test::waitUntil([] { return !MenuPanelController::shared().panel(); }));
}

}  // namespace
