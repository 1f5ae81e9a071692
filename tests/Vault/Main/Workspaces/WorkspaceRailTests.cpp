// The workspace rail over a real session and real folders: switching, creating through its card, renaming,
// removing after the confirmation, and its controls while the session is busy.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/WorkspaceRemoval.h"
#include "Session/WorkspaceStore.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Look/StylePicker.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/Main/WorkspaceRail.h"
#include "UI/Main/WorkspaceRailTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"
#include "WorkspaceViewFixture.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

// Fixture for the rail tests. On top of the shared session and window, it adds helpers that read
// or trigger a tile's context menu and find a dialog button by its label.
class Rail : public test::WorkspaceViews {
  protected:
    // Puts a rail over the rig's session alone in a 60 by 420 window, which then owns it. The 60
    // is the width the layout test centres the 40-point tiles in.
    WorkspaceRail& showRail() { return show(new WorkspaceRail(rig.session()), {60, 420}); }
    // The titles of a tile's context menu ("" for a separator).
    static QStringList menuTitles(WorkspaceRailTile* tile) {
        // A fresh menu is built on each call and deleted on return, so titles are read without the
        // menu ever being shown.
        std::unique_ptr<QMenu> menu(tile->makeContextMenu());
        QStringList titles;
        // Separators become empty strings so a test can check where they fall, e.g. {"Rename and
        // change look…", "", "Remove from this computer…"}.
        for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QString() : action->text());
        return titles;
    }
    // Triggers the entry whose text matches exactly. The trigger runs its handler at once, before
    // the menu is destroyed at the end of the call.
    static void choose(WorkspaceRailTile* tile, const QString& title) {
        std::unique_ptr<QMenu> menu(tile->makeContextMenu());
        for (QAction* action : menu->actions())
            if (action->text() == title) return action->trigger();
        // Reached only when no entry matched. The failure is non-fatal, so the test goes on and
        // later checks still report what happened.
        ADD_FAILURE() << "no menu entry " << title.toStdString();
    }
    // Matches by visible text rather than by standard role, because "Move to Trash" is not a
    // standard button. Returns null when no button has that text or it is not a QPushButton.
    static QPushButton* button(QMessageBox* dialog, const QString& text) {
        for (QAbstractButton* b : dialog->buttons())
            if (b->text() == text) return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
};

}  // namespace

// Two workspaces with the first active: tile looks, layout in the rail, accessible names, the
// active tile's menu and switching by click.
TEST_F(Rail, ShowsATilePerWorkspaceWithTheActiveMarkAndTheAddButtonBelow) {
    const Workspace home = personal(), work = in("Work");
    VaultSession& session = startWith({home, work}, home.id);
    WorkspaceRail& rail = showRail();
    // The rail keeps the window's full 60-point width, which the centring numbers below rely on.
    EXPECT_EQ(rail.width(), 60);
    ASSERT_EQ(rail.tiles().size(), 2u);
    WorkspaceRailTile* active = rail.tiles()[0];
    WorkspaceRailTile* other = rail.tiles()[1];
    EXPECT_EQ(active->workspace(), home);
    EXPECT_EQ(other->workspace(), work);
    EXPECT_TRUE(active->isActive());
    // Active tile: full opacity and a 22-point mark. Inactive tiles are faded to 0.62 with a mark
    // of zero height.
    EXPECT_DOUBLE_EQ(active->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(active->currentMarkHeight(), 22);
    EXPECT_DOUBLE_EQ(other->opacity(), 0.62);
    EXPECT_DOUBLE_EQ(other->currentMarkHeight(), 0);
    EXPECT_EQ(active->accessibleName(), QStringLiteral("Personal"));

    // Top down: 4 points in, tiles of 40 and the add button, 12 apart, each centred in the 60 points.
    const QRect first(active->mapTo(&rail, active->tileRect().topLeft().toPoint()), QSize(40, 40));
    // Positions come from each tile's own tile rectangle mapped into rail coordinates, not from
    // the tile widget's geometry. Any padding inside the tile widget therefore does not count.
    const QRect second(other->mapTo(&rail, other->tileRect().topLeft().toPoint()), QSize(40, 40));
    const QRect add(rail.addButton()->mapTo(&rail, QPoint()), rail.addButton()->size());
    EXPECT_EQ(first, QRect(10, 4, 40, 40));
    // QRect::bottom() is top + height - 1, hence the +1 before the 12-point gap. With the first
    // tile at top 4 this puts the second at 4 + 40 + 12 = 56. Centring gives x = (60 - 40) / 2 =
    // 10.
    EXPECT_EQ(second.top(), first.bottom() + 1 + 12);
    // The add button continues the column: 56 + 40 + 12 = 108.
    EXPECT_EQ(add, QRect(10, second.bottom() + 1 + 12, 40, 40));
    EXPECT_EQ(rail.addButton()->accessibleName(), QStringLiteral("New workspace"));

    // With two workspaces the menu has removal after a separator. The single-workspace test below
    // shows that both go when only one workspace exists.
    EXPECT_EQ(menuTitles(active), (QStringList{"Rename and change look\u2026", "", "Remove from this computer\u2026"}));

    // Pressing the active tile does nothing; another one switches.
    int huds = 0;
    // A hud request is the visible sign of a switch, so counting them tells a switch from a no-op.
    QObject::connect(&session, &VaultSession::hudRequested, [&] { ++huds; });
    // The click lands at the tile rectangle's centre, in the tile's own coordinates.
    QTest::mouseClick(active, Qt::LeftButton, {}, active->tileRect().center().toPoint());
    EXPECT_EQ(huds, 0);
    QTest::mouseClick(other, Qt::LeftButton, {}, other->tileRect().center().toPoint());
    EXPECT_EQ(session.activeWorkspaceID(), work.id);
    // One switch gives exactly one hud request.
    EXPECT_EQ(huds, 1);
    // The same tile objects read before the click now report the swapped active state.
    EXPECT_TRUE(other->isActive());
    EXPECT_FALSE(active->isActive());
}

// Only the rename entry remains: no separator and no removal entry.
TEST_F(Rail, ASingleWorkspaceOffersNoRemoval) {
    const Workspace home = personal();
    startWith({home}, home.id);
    WorkspaceRail& rail = showRail();
    ASSERT_EQ(rail.tiles().size(), 1u);
    EXPECT_TRUE(rail.tiles()[0]->isActive());
    EXPECT_EQ(menuTitles(rail.tiles()[0]), QStringList{"Rename and change look\u2026"});
}

TEST_F(Rail, CreatingAWorkspaceSavesTheListAndMakesItActive) {
    const Workspace home = personal();
    // The existing workspace has a vault so the session starts on it; the one created below has
    // none.
    rig.makeVault(home.path);
    VaultSession& session = startWith({home}, home.id);
    WorkspaceRail& rail = showRail();

    // The add button opens the look editor card in the shared popup panel.
    QTest::mouseClick(rail.addButton(), Qt::LeftButton);
    LookEditorCard* card = openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->nameField()->placeholderText(), QStringLiteral("Work, Home, Client\u2026"));
    EXPECT_EQ(card->picker()->iconName(), QStringLiteral("briefcase"));
    // A new workspace's default look is briefcase plus a palette colour chosen by position. The
    // second gets orange and the third green, as checked further down.
    EXPECT_EQ(card->picker()->colorName(), QStringLiteral("orange")) << "the palette's second for a second workspace";
    // Beside the add button: 8 points right of it, tops level.
    const QRect anchor(rail.addButton()->mapToGlobal(QPoint()), rail.addButton()->size());
    // The card geometry is global, so the anchor is mapped with mapToGlobal. anchor.right() + 1 is
    // the button's outer edge, then 8 points of gap.
    const QRect panel = MenuPanelController::shared().panel()->cardGeometry();
    EXPECT_EQ(panel.left(), anchor.right() + 1 + 8);
    EXPECT_EQ(panel.top(), anchor.top());

    // The surrounding spaces and tab are trimmed, so " \tHome  " is stored as "Home".
    confirm(card, QStringLiteral(" \tHome  "));
    EXPECT_EQ(openCard(), nullptr) << "confirming closes the card";
    ASSERT_EQ(session.workspaces().size(), 2u);
    const Workspace& created = session.workspaces()[1];
    EXPECT_EQ(created.name, "Home");
    EXPECT_EQ(created.iconName, "briefcase");
    EXPECT_EQ(created.colorName, "orange");
    // The new folder goes under the workspaces folder. It is not created until a vault is made in
    // it.
    EXPECT_EQ(fs::path(created.path).parent_path(), rig.workspacesFolder());
    EXPECT_FALSE(fs::exists(created.path)) << "the folder waits for a vault";
    EXPECT_EQ(session.activeWorkspaceID(), created.id);
    EXPECT_EQ(session.state(), VaultSession::State::noVault) << "the lock screen offers to make its vault";
    // Reloading from the settings shows that creation saved both the whole list and the new active
    // id.
    const WorkspaceStore::Loaded stored = WorkspaceStore::load(rig.settings);
    EXPECT_EQ(stored.workspaces, session.workspaces());
    EXPECT_EQ(stored.activeID, created.id);
    ASSERT_EQ(rail.tiles().size(), 2u) << "the rail shows the new workspace at once";
    EXPECT_TRUE(rail.tiles()[1]->isActive());

    // A blank name keeps the card open and creates nothing.
    QTest::mouseClick(rail.addButton(), Qt::LeftButton);
    card = openCard();
    ASSERT_NE(card, nullptr);
    // The third workspace gets the next colour, green.
    EXPECT_EQ(card->picker()->colorName(), QStringLiteral("green"));
    // A name of whitespace only trims to empty, so confirming leaves the same card open and adds
    // nothing.
    card->nameField()->setText(QStringLiteral("  \t "));
    card->confirm();
    EXPECT_EQ(openCard(), card);
    EXPECT_EQ(session.workspaces().size(), 2u);
}

TEST_F(Rail, ACreateConfirmedWhileBusyClosesTheCardAndCreatesNothing) {
    const Workspace home = personal();
    rig.makeVault(home.path);
    VaultSession& session = startWith({home}, home.id);
    WorkspaceRail& rail = showRail();
    QTest::mouseClick(rail.addButton(), Qt::LeftButton);
    LookEditorCard* card = openCard();
    ASSERT_NE(card, nullptr);
    // Starts an unlock that keeps the session busy until the background work is run.
    startBusy();
    confirm(card, QStringLiteral("Home"));
    // The card closes even though the busy session creates nothing.
    EXPECT_EQ(openCard(), nullptr);
    EXPECT_EQ(session.workspaces().size(), 1u);
    // Finishes the unlock started above, so no background work is left pending at teardown.
    rig.background.runAll();
}

TEST_F(Rail, RenamingAndRestylingGoesThroughTheEditCard) {
    const Workspace home = personal(), club = in("Club");
    VaultSession& session = startWith({home, club}, home.id);
    WorkspaceRail& rail = showRail();
    // Editing goes through the second, inactive tile's menu.
    choose(rail.tiles()[1], WorkspaceRailTile::editTitle);
    LookEditorCard* card = openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->nameField()->text(), QStringLiteral("Club"));
    // A workspace without a look shows layers / blue in the card. Since only the colour changes
    // here, saving stores layers as its icon.
    EXPECT_EQ(card->picker()->iconName(), QStringLiteral("layers")) << "a workspace without a look";
    EXPECT_EQ(card->picker()->colorName(), QStringLiteral("blue"));
    EXPECT_EQ(card->confirmButton()->title(), QStringLiteral("Save"));
    card->picker()->setColorName(QStringLiteral("red"));
    // The trailing space is trimmed away, as on creation.
    confirm(card, QStringLiteral("Chess club "));
    EXPECT_EQ(openCard(), nullptr);
    const Workspace& renamed = session.workspaces()[1];
    EXPECT_EQ(renamed.name, "Chess club");
    EXPECT_EQ(renamed.iconName, "layers");
    EXPECT_EQ(renamed.colorName, "red");
    EXPECT_EQ(session.activeWorkspaceID(), home.id) << "renaming switches nothing";
    EXPECT_EQ(WorkspaceStore::load(rig.settings).workspaces, session.workspaces());
    // The tile's accessible name follows the new name.
    EXPECT_EQ(rail.tiles()[1]->accessibleName(), QStringLiteral("Chess club"));
}

TEST_F(Rail, RemovingTheActiveWorkspaceSwitchesAwayAndTrashesItsFolder) {
    const Workspace home = personal();
    rig.makeVault(home.path);
    VaultSession& session = startWith({home}, home.id);
    WorkspaceRail& rail = showRail();
    // A second workspace made through the rail, with a vault made in it, active.
    QTest::mouseClick(rail.addButton(), Qt::LeftButton);
    ASSERT_NE(openCard(), nullptr);
    confirm(openCard(), QStringLiteral("Work"));
    // The vault is made in the background. Running that work creates the folder the removal will
    // trash.
    session.createVault(QString::fromStdString(test::SessionRig::masterPassword));
    rig.background.runAll();
    const Workspace work = session.workspaces()[1];
    ASSERT_EQ(session.activeWorkspaceID(), work.id);
    // The folder must exist first, or its move to the trash could not be observed.
    ASSERT_TRUE(fs::is_directory(work.path));

    // Cancelling leaves everything as it was.
    choose(rail.tiles()[1], WorkspaceRemoval::menuTitle);
    QMessageBox* dialog = rail.removalDialog();
    ASSERT_NE(dialog, nullptr);
    // The title quotes the workspace name with typographic quotes.
    EXPECT_EQ(dialog->text(), QStringLiteral("Remove \u201CWork\u201D from this computer?"));
    EXPECT_EQ(dialog->informativeText(), WorkspaceRemoval::message);
    QTest::mouseClick(dialog->button(QMessageBox::Cancel), Qt::LeftButton);
    // After Cancel, nothing is pending removal.
    EXPECT_FALSE(rail.removal().removing());
    EXPECT_EQ(session.workspaces().size(), 2u);

    choose(rail.tiles()[1], WorkspaceRemoval::menuTitle);
    dialog = rail.removalDialog();
    ASSERT_NE(dialog, nullptr);
    // Found by its text because the trash action is a custom button.
    QPushButton* trash = button(dialog, QStringLiteral("Move to Trash"));
    ASSERT_NE(trash, nullptr);
    QTest::mouseClick(trash, Qt::LeftButton);

    // Only home is left and it becomes active. Home has a vault, so the session lands in the
    // locked state rather than noVault.
    EXPECT_EQ(session.workspaces(), std::vector<Workspace>{home});
    EXPECT_EQ(session.activeWorkspaceID(), home.id);
    EXPECT_EQ(session.state(), VaultSession::State::locked);
    EXPECT_EQ(WorkspaceStore::load(rig.settings).workspaces, session.workspaces());
    // Only the folder's last component is kept, because the trash stores the item under its own
    // name.
    const std::string folder = fs::path(work.path).filename().string();
    EXPECT_FALSE(fs::exists(work.path));
    // The trash follows the freedesktop layout: the item under files/ and a matching .trashinfo
    // record under info/.
    EXPECT_TRUE(fs::is_directory(rig.trash() / "files" / folder));
    EXPECT_TRUE(fs::is_regular_file(rig.trash() / "info" / (folder + ".trashinfo")));
    EXPECT_TRUE(fs::exists(home.path)) << "only the removed workspace's own folder moves";
    EXPECT_FALSE(session.lastError());
    // The rail drops the removed workspace's tile.
    ASSERT_EQ(rail.tiles().size(), 1u);
}

// A tile's menu, right-clicked with the real pointer and its first entry chosen with the real keyboard, in both
// appearances: the chosen row's white text reads on its fill at 4.5:1.
TEST_F(Rail, ATilesMenuChosenRowReadsInBothAppearances) {
    const Workspace home = personal(), work = in("Work");
    startWith({home, work}, home.id);
    WorkspaceRail& rail = showRail();
    // The same steps run once per appearance, light first.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::useAppearance(dark);
        // A tile apart for each: a right-click where the last menu closed would land as a click in the new one.
        WorkspaceRailTile* tile = rail.tiles()[dark ? 0 : 1];
        // A real right-click through the platform's input, not a synthesized Qt event.
        ASSERT_TRUE(test::rightClick(tile));
        // Waits up to 5 seconds for the context menu to become the active popup.
        ASSERT_TRUE(test::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Down highlights the first entry, which becomes the menu's active action.
        ASSERT_TRUE(test::pressKeys({QStringLiteral("Down")}));
        ASSERT_TRUE(test::waitUntil([&] { return menu->activeAction() != nullptr; }, 5000));
        // Checks the highlighted row's contrast and saves a rendering named after the appearance.
        test::expectChosenMenuRowReads(menu, QStringLiteral("rail-tile-menu-chosen-%1").arg(dark ? "dark" : "light"));
        ASSERT_TRUE(test::pressKeys({QStringLiteral("Escape")}));
        // The menu must be fully closed before the next round's right-click, or that click would
        // go to this menu.
        ASSERT_TRUE(test::waitUntil([] { return !QApplication::activePopupWidget(); }, 5000));
    }
    // Restores the light appearance for the tests that follow.
    test::useAppearance(false);
}

TEST_F(Rail, Renderings) {
    const Workspace home = personal(), plain = in("Plain");
    // The workspace with an explicit look is made active; it sits at index 1 of three.
    const Workspace work{UUID::random(), "Work", (rig.workspacesFolder() / "w.vault").string(), "briefcase", "orange"};
    VaultSession& session = startWith({home, work, plain}, work.id);
    test::renderBothAppearances(
        QStringLiteral("workspace-rail"),
        [&] {
            // A fixed height of 260 so the rendering has the same size in both appearances.
            auto* rail = new WorkspaceRail(session);
            rail->setFixedHeight(260);
            return rail;
        },
        [](QWidget* content, const QImage& picture, const QRect& area, bool) {
            // The cast holds because the factory above always returns a WorkspaceRail.
            auto* rail = static_cast<WorkspaceRail*>(content);
            // The active mark stands left of the active tile, in the rail's margin.
            WorkspaceRailTile* active = rail->tiles()[1];
            // Sample point: markOffset left of the tile's left edge, plus one, and 20 points down,
            // which falls inside the 22-point mark. area.topLeft() moves it into picture
            // coordinates.
            const QPoint mark = active->mapTo(rail, active->tileRect().topLeft().toPoint()) + area.topLeft() +
                                QPoint(-int(WorkspaceRailTile::markOffset) + 1, 20);
            // The mark must contrast at least 3:1 with the canvas in both appearances.
            EXPECT_GT(test::contrastRatio(picture.pixelColor(mark), Theme::canvas()), 3) << "the active mark shows";
        });
}
