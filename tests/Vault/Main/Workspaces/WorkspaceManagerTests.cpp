// The settings' workspace manager over a real session: its rows, Open, the edit and create cards, and removing the
// workspace of the pressed row after the confirmation.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "AppTest.h"
#include "Main/WorkspaceRemoval.h"
#include "Session/WorkspaceStore.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/Main/LookTileButton.h"
#include "UI/Main/WorkspaceManager.h"
#include "UI/Main/WorkspaceRail.h"
#include "UI/Main/WorkspaceRailTile.h"
#include "UI/Main/WorkspaceRow.h"
#include "UI/Main/WorkspaceStrip.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "WorkspaceViewFixture.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

// The session, the window and the helpers personal, in, startWith, openCard and startBusy come
// from WorkspaceViews; each test starts the session and then shows its manager.
class Manager : public test::WorkspaceViews {
  protected:
    // Shown at 460 by 300, so every row has its width for name, Open and remove.
    WorkspaceManager& showManager() { return show(new WorkspaceManager(rig.session()), {460, 300}); }
};

}  // namespace

TEST_F(Manager, OneWorkspaceShowsOpenAsACaptionAndNoRemoveControl) {
    const Workspace home = personal();
    startWith({home}, home.id);
    WorkspaceManager& manager = showManager();
    ASSERT_EQ(manager.rows().size(), 1u);
    WorkspaceRow* row = manager.rows()[0];
    EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("Personal"));
    // The active row shows a caption where the other rows have an Open button; with a single
    // workspace no row gets a remove control, as canRemove(1) is false.
    EXPECT_TRUE(row->openCaption()->isVisible());
    EXPECT_FALSE(row->openButton()->isVisible());
    EXPECT_FALSE(row->removeButton()->isVisible());
    EXPECT_EQ(row->lookButton()->iconName(), QStringLiteral("home"));
    EXPECT_EQ(row->lookButton()->toolTip(), QStringLiteral("Rename and change look"));
}

TEST_F(Manager, RemovesTheWorkspaceOfThePressedRowEvenAfterARedraw) {
    const Workspace home = personal(), work = in("Work"), club = in("Club");
    // Only Home and Work get vault files, so Work's file can be followed to the trash; Club has
    // none.
    rig.makeVault(home.path);
    rig.makeVault(work.path);
    VaultSession& session = startWith({home, work, club}, home.id);
    WorkspaceManager& manager = showManager();
    ASSERT_EQ(manager.rows().size(), 3u);
    for (WorkspaceRow* row : manager.rows()) {
        EXPECT_TRUE(row->removeButton()->isVisible()) << "the active row too";
        EXPECT_EQ(row->removeButton()->help(), QStringLiteral("Remove from this computer"));
    }
    // Club was made with no icon or colour, so its look tile shows the defaults.
    EXPECT_EQ(manager.rows()[2]->lookButton()->iconName(), QStringLiteral("layers"));
    EXPECT_EQ(manager.rows()[2]->lookButton()->colorName(), QStringLiteral("blue"));

    // Cancel: nothing changes.
    QTest::mouseClick(manager.rows()[1]->removeButton(), Qt::LeftButton);
    ASSERT_NE(manager.removalDialog(), nullptr);
    QTest::mouseClick(manager.removalDialog()->button(QMessageBox::Cancel), Qt::LeftButton);
    // Cancel leaves no removal in progress and all three workspaces in the session.
    EXPECT_FALSE(manager.removal().removing());
    EXPECT_EQ(session.workspaces().size(), 3u);

    QTest::mouseClick(manager.rows()[1]->removeButton(), Qt::LeftButton);
    QMessageBox* dialog = manager.removalDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Remove \u201CWork\u201D from this computer?"));
    // The list is redrawn while the dialog shows (the club renamed elsewhere).
    session.updateWorkspace(club.id, QStringLiteral("Chess"), QStringLiteral("rocket"), QStringLiteral("red"));
    // The confirming button is found by its text, WorkspaceRemoval::actionTitle, not by a standard
    // role.
    QPushButton* trash = nullptr;
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == WorkspaceRemoval::actionTitle) trash = qobject_cast<QPushButton*>(button);
    ASSERT_NE(trash, nullptr);
    QTest::mouseClick(trash, Qt::LeftButton);

    // The second row's Work is the one removed, not Club, even though the rename redrew the rows
    // between press and confirm; Club is matched by id since its name changed, and Home stays
    // active.
    ASSERT_EQ(session.workspaces().size(), 2u);
    EXPECT_EQ(session.workspaces()[0], home);
    EXPECT_EQ(session.workspaces()[1].id, club.id);
    EXPECT_EQ(session.activeWorkspaceID(), home.id);
    EXPECT_FALSE(fs::exists(work.path));
    // The vault file is moved to the trash, with a trashinfo entry named after the file.
    EXPECT_TRUE(fs::is_regular_file(rig.trash() / "info" / "Work.vault.trashinfo"));
    // The rows are rebuilt from the session: two, the second with Club's new name.
    ASSERT_EQ(manager.rows().size(), 2u);
    EXPECT_EQ(manager.rows()[1]->nameLabel()->text(), QStringLiteral("Chess"));
}

TEST_F(Manager, OpenSwitchesAndTheCardsOpenBelowTheirControls) {
    const Workspace home = personal(), work = in("Work");
    VaultSession& session = startWith({home, work}, home.id);
    WorkspaceManager& manager = showManager();
    // Open makes Work active, and the caption and button swap between the two rows.
    QTest::mouseClick(manager.rows()[1]->openButton(), Qt::LeftButton);
    EXPECT_EQ(session.activeWorkspaceID(), work.id);
    EXPECT_TRUE(manager.rows()[1]->openCaption()->isVisible());
    EXPECT_TRUE(manager.rows()[0]->openButton()->isVisible());

    struct Case {
        QWidget* control;
        QString title;
    };
    // Both the look tile (edit) and the add button (create) open a LookEditorCard whose first
    // label is its title.
    for (const Case& c : {Case{manager.rows()[0]->lookButton(), QStringLiteral("Edit workspace")},
                          Case{manager.addButton(), QStringLiteral("New workspace")}}) {
        QTest::mouseClick(c.control, Qt::LeftButton);
        LookEditorCard* card = openCard();
        ASSERT_NE(card, nullptr) << c.title.toStdString();
        EXPECT_NE(card->findChild<QLabel*>()->text(), QString());
        EXPECT_EQ(card->findChild<QLabel*>()->text(), c.title);
        // The control's rect in global coordinates; the card's top-left sits at its left edge, 4
        // pixels past the first row below it (QRect::bottom is the last row, hence +1): a control
        // at y 100, 30 high, has bottom 129 and its card at 134.
        const QRect anchor(c.control->mapToGlobal(QPoint()), c.control->size());
        EXPECT_EQ(MenuPanelController::shared().panel()->cardGeometry().topLeft(),
                  QPoint(anchor.left(), anchor.bottom() + 1 + 4));
        // Cancel closes the card, so the next case opens a fresh one and openCard then finds none.
        card->cancelButton()->click();
        EXPECT_EQ(openCard(), nullptr);
    }
}

// Every control of the rail, the strip and the manager is disabled while the session is busy, except the manager's
// look tiles, and all of them come back when it is done.
TEST_F(Manager, EveryControlIsDisabledWhileTheSessionIsBusy) {
    const Workspace home = personal(), work = in("Work");
    rig.makeVault(home.path);
    VaultSession& session = startWith({home, work}, home.id);
    WorkspaceManager& manager = showManager();
    // The rail and strip share the manager's session and window, so one busy state reaches all
    // three views.
    auto* rail = new WorkspaceRail(session, window.get());
    auto* strip = new WorkspaceStrip(session, window.get());

    auto controls = [&] {
        std::vector<QWidget*> list{rail->addButton(), strip->newButton(), manager.addButton()};
        for (auto* tile : rail->tiles()) list.push_back(tile);
        for (auto* tile : strip->tiles()) list.push_back(tile);
        for (auto* row : manager.rows()) {
            list.push_back(row->openButton());
            list.push_back(row->removeButton());
        }
        return list;
    };
    // 11 controls: three add buttons, two rail tiles, two strip tiles and an Open and a remove
    // button for each of the two rows.
    ASSERT_EQ(controls().size(), 11u);
    for (QWidget* control : controls()) EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();

    startBusy();
    for (QWidget* control : controls()) EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    for (WorkspaceRow* row : manager.rows()) EXPECT_TRUE(row->lookButton()->isEnabled()) << "the look tiles stay";
    // Clicks on disabled controls, the rail tile at the centre of its tileRect, must not switch
    // the workspace.
    QTest::mouseClick(rail->tiles()[1], Qt::LeftButton, {}, rail->tiles()[1]->tileRect().center().toPoint());
    QTest::mouseClick(manager.rows()[1]->openButton(), Qt::LeftButton);
    EXPECT_EQ(session.activeWorkspaceID(), home.id) << "nothing switches while busy";

    // Running the background tasks to their end ends the busy state, and every control is enabled
    // again.
    rig.background.runAll();
    ASSERT_FALSE(session.busy());
    for (QWidget* control : controls()) EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
}

TEST_F(Manager, Renderings) {
    const Workspace home = personal(), plain = in("Plain");
    // A workspace with its own look, a path in the workspaces folder and a name too long for a
    // 440-wide row.
    const Workspace work{UUID::random(), "A client workspace with a name far too long for its row",
                         (rig.workspacesFolder() / "w.vault").string(), "briefcase", "orange"};
    VaultSession& session = startWith({home, work, plain}, home.id);
    // The manager is built afresh by the first lambda for each appearance and checked by the
    // second; the image, rect and appearance arguments go unused.
    test::renderBothAppearances(
        QStringLiteral("workspace-manager"),
        [&] {
            auto* manager = new WorkspaceManager(session);
            manager->setFixedWidth(440);
            return manager;
        },
        [](QWidget* content, const QImage&, const QRect&, bool) {
            auto* manager = static_cast<WorkspaceManager*>(content);
            test::expectEveryLabelShowsItsText(manager);
            // The long name is cut, and the controls keep their place at the trailing edge.
            WorkspaceRow* longRow = manager->rows()[1];
            EXPECT_NE(longRow->nameLabel()->shownText(), longRow->nameLabel()->text());
            // The long row's remove and Open buttons end at the same right edge as the plain
            // row's, so the cut name does not push them.
            const int trailing = longRow->removeButton()->geometry().right();
            EXPECT_EQ(trailing, manager->rows()[2]->removeButton()->geometry().right());
            EXPECT_EQ(longRow->openButton()->geometry().right(), manager->rows()[2]->openButton()->geometry().right());
        });
}
