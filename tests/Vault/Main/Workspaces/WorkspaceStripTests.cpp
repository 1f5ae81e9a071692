// The lock screen's workspace strip over a real session: its tiles, switching, creating from "New", and its place on
// the lock screen at every size.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "AppTest.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Look/StylePicker.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/Main/WorkspaceStrip.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"
#include "UI/Unlock/UnlockView.h"
#include "WorkspaceViewFixture.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

// Fixture that shows the whole lock screen and reaches the strip inside it.
class Strip : public test::WorkspaceViews {
  protected:
    UnlockView& showLockScreen(QSize size = {760, 680}) { return show(new UnlockView(rig.session()), size); }
    // Null when the screen's strip widget is not a WorkspaceStrip. The first test asserts against
    // that.
    static WorkspaceStrip* strip(UnlockView& screen) { return qobject_cast<WorkspaceStrip*>(screen.workspaceStrip()); }
};

}  // namespace

TEST_F(Strip, ASingleWorkspaceShowsItsRingedTileAndNew) {
    Workspace home = personal();
    // The look is cleared, so the tile is drawn without an icon or colour.
    home.iconName.reset();
    home.colorName.reset();
    rig.makeVault(home.path);
    startWith({home}, home.id);
    UnlockView& screen = showLockScreen();
    WorkspaceStrip* row = strip(screen);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->tiles().size(), 1u);
    WorkspaceStripTile* tile = row->tiles()[0];
    EXPECT_TRUE(tile->isActive());
    EXPECT_DOUBLE_EQ(tile->opacity(), 1.0);
    EXPECT_EQ(tile->nameColor(), Theme::primary());
    EXPECT_EQ(tile->shownName(), QStringLiteral("Personal"));
    // A short name keeps the tile at its base width of 64.
    EXPECT_EQ(tile->width(), 64);
    EXPECT_EQ(row->newButton()->caption(), QStringLiteral("New"));
    // Tiles and the "New" face level at the top, 16 points apart; the strip centred, its tiles 24 points down.
    const QRect face = row->newButton()->faceRect().toRect().translated(row->newButton()->mapTo(&screen, QPoint()));
    const QRect square = tile->tileRect().toRect().translated(tile->mapTo(&screen, QPoint()));
    EXPECT_EQ(square.top(), UnlockView::stripTop);
    EXPECT_EQ(face.top(), square.top());
    EXPECT_EQ(face.size(), QSize(44, 44));
    // The gap is the button's left edge minus the tile's right edge (its x + 64), which must be
    // 16.
    EXPECT_EQ(row->newButton()->mapTo(&screen, QPoint()).x() - (tile->mapTo(&screen, QPoint()).x() + 64), 16);
    // Centred within one point, to allow for rounding when a width is odd.
    EXPECT_LE(std::abs(row->mapTo(&screen, QPoint(row->width() / 2, 0)).x() - screen.width() / 2), 1);

    // An inactive tile: faded, secondary name, no ring; a long name cut to the widest column.
    rig.session().addWorkspace(QStringLiteral("A workspace with a very long name"), {}, {});
    ASSERT_EQ(row->tiles().size(), 2u);
    EXPECT_FALSE(row->tiles()[0]->isActive());
    // Inactive strip tiles fade to 0.7 and use the secondary text colour.
    EXPECT_DOUBLE_EQ(row->tiles()[0]->opacity(), 0.7);
    EXPECT_EQ(row->tiles()[0]->nameColor(), Theme::secondary());
    const QString cut = row->tiles()[1]->shownName();
    // A name too long for the widest column is cut and ends with a horizontal ellipsis.
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_LE(QFontMetrics(Theme::caption()).horizontalAdvance(cut), WorkspaceStripTile::widestColumn);
    // The tile grows past the base column width for the long name but never beyond widestColumn.
    EXPECT_GT(row->tiles()[1]->width(), WorkspaceStripTile::columnWidth);
    EXPECT_LE(row->tiles()[1]->width(), WorkspaceStripTile::widestColumn);
}

TEST_F(Strip, PressingATileSwitchesAndNewCreatesAVaultlessWorkspace) {
    const Workspace home = personal(), work = in("Work");
    rig.makeVault(home.path);
    rig.makeVault(work.path);
    VaultSession& session = startWith({home, work}, home.id);
    UnlockView& screen = showLockScreen();
    WorkspaceStrip* row = strip(screen);
    int huds = 0;
    QObject::connect(&session, &VaultSession::hudRequested, [&] { ++huds; });

    // Clicking the active tile requests no hud.
    QTest::mouseClick(row->tiles()[0], Qt::LeftButton);
    EXPECT_EQ(huds, 0) << "the active tile does nothing";
    QTest::mouseClick(row->tiles()[1], Qt::LeftButton);
    EXPECT_EQ(session.activeWorkspaceID(), work.id);
    EXPECT_TRUE(row->tiles()[1]->isActive());
    // The lock screen's title follows the newly active workspace.
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Work is locked"));

    QTest::mouseClick(row->newButton(), Qt::LeftButton);
    LookEditorCard* card = openCard();
    ASSERT_NE(card, nullptr);
    // The third workspace gets green, as on the rail.
    EXPECT_EQ(card->picker()->colorName(), QStringLiteral("green"));
    // Below "New": 4 points under it, left edges aligned.
    const QRect anchor(row->newButton()->mapToGlobal(QPoint()), row->newButton()->size());
    const QRect panel = MenuPanelController::shared().panel()->cardGeometry();
    // The card opens below "New": top = anchor.bottom() + 1 + 4, left edges aligned.
    EXPECT_EQ(panel.topLeft(), QPoint(anchor.left(), anchor.bottom() + 1 + 4));
    confirm(card, QStringLiteral("Club"));
    ASSERT_EQ(session.workspaces().size(), 3u);
    EXPECT_EQ(session.activeWorkspaceID(), session.workspaces()[2].id);
    // The new workspace has no vault, so the screen shows its create face.
    EXPECT_EQ(screen.face(), UnlockForm::Face::create);
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Create the vault for \u201CClub\u201D"));
    ASSERT_EQ(row->tiles().size(), 3u);
    EXPECT_TRUE(row->tiles()[2]->isActive());
}

TEST_F(Strip, TheColumnClearsTheStripInAShortWindow) {
    const Workspace home = personal(), work = in("Work");
    startWith({home, work}, home.id);  // no vault: the taller create face
    // 640 by 460 is short enough that only the clearance of the strip is checked.
    for (QSize size : {QSize(760, 520), QSize(760, 680), QSize(640, 460)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        UnlockView& screen = showLockScreen(size);
        // Saves a rendering for each size, named after its dimensions.
        test::render(window.get(),
                     QStringLiteral("create-screen-workspaces-%1x%2").arg(size.width()).arg(size.height()));
        const QRect row(screen.workspaceStrip()->mapTo(&screen, QPoint()), screen.workspaceStrip()->size());
        // The column is taken to be the title label's parent widget.
        QWidget* column = screen.titleLabel()->parentWidget();
        const QRect columnArea(column->mapTo(&screen, QPoint()), column->size());
        EXPECT_LT(row.bottom(), columnArea.top()) << "the icon stays clear of the strip";
        // Fitting inside the screen is required only from a height of 520 up.
        if (size.height() >= 520) EXPECT_LE(columnArea.bottom(), screen.height()) << "and the column fits";
        if (size.height() == 680) {
            // Only at 680 is there room to centre the column vertically.
            EXPECT_LE(std::abs(columnArea.center().y() - screen.height() / 2), 1) << "centred when there is room";
        }
    }
}

TEST_F(Strip, Renderings) {
    const Workspace home = personal(), plain = in("Plain");
    const Workspace work{UUID::random(), "Client projects", (rig.workspacesFolder() / "w.vault").string(), "rocket",
                         "purple"};
    rig.makeVault(work.path);
    VaultSession& session = startWith({home, work, plain}, work.id);
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        // A screen is made directly for each appearance, outside the fixture window, and destroyed
        // at the end of the round.
        UnlockView screen(session);
        screen.resize(760, 520);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, 20000));
        const QImage picture =
            test::render(&screen, QStringLiteral("lock-screen-workspaces-") + (dark ? "dark" : "light"));
        WorkspaceStrip* row = strip(screen);
        // The ring is sampled 3 points outside the active tile's rectangle.
        const QRect ring = row->tiles()[1]
                               ->tileRect()
                               .adjusted(-3, -3, 3, 3)
                               .toRect()
                               .translated(row->tiles()[1]->mapTo(&screen, QPoint()));
        // The pixel at the ring's top centre must contrast more than 1.5:1 with the canvas.
        EXPECT_GT(test::contrastRatio(picture.pixelColor(ring.center().x(), ring.top()), Theme::canvas()), 1.5)
            << "the accent ring shows";
    }
    test::useAppearance(false);
}
