// The category rows over a real session and sync coordinator with a folder remote: the local-only mark and the sync
// entry, keeping a category on this computer through Sync now, editing a category through the look editor card,
// and the draft row's focus, style picker, Return and Escape; with renderings of each form.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "AppTest.h"
#include "CoordinatorRig.h"
#include "Main/MainWindowState.h"
#include "Main/MenuLookStore.h"
#include "Main/SidebarCategoryFlow.h"
#include "Store/VaultStore.h"
#include "Support/VaultFixtures.h"
#include "Sync/RemotePaths.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Look/LookTile.h"
#include "UI/Look/StylePicker.h"
#include "UI/Look/StylePickerCard.h"
#include "UI/Main/CategoryDraftRow.h"
#include "UI/Main/CategoryRow.h"
#include "UI/Main/CategoryRows.h"
#include "UI/Main/Sidebar.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

// Builds a new menu on each call, so the titles reflect the row's state at that moment; separators
// read as ---.
QStringList menuTitles(CategoryRow& row) {
    std::unique_ptr<QMenu> menu = row.makeContextMenu();
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return titles;
}

// Triggers the first entry whose text matches on a freshly built menu; a missing entry is recorded
// as a failure without stopping the test.
void choose(CategoryRow& row, const QString& title) {
    std::unique_ptr<QMenu> menu = row.makeContextMenu();
    for (QAction* action : menu->actions())
        if (action->text() == title) return action->trigger();
    ADD_FAILURE() << "no menu entry " << title.toStdString();
}

// The content of the panel the shared controller has open, cast to T; null when no panel is open
// or its content is another type.
template <typename T>
T* panelContent() {
    MenuPanel* panel = MenuPanelController::shared().panel();
    return panel ? qobject_cast<T*>(panel->content()) : nullptr;
}

class CategoryRowTest : public ::testing::Test {
  protected:
    // startUnlocked hands back the rig's sync coordinator, which the rows take as a pointer.
    void SetUp() override { sync = &rig.startUnlocked(); }

    // The panel controller is shared, so a popup left open here would still be open in the next
    // test; closing it and running the events ends it now.
    void TearDown() override {
        if (MenuPanel* panel = MenuPanelController::shared().panel()) panel->close();
        QApplication::processEvents();
    }

    // A null id asks the session to create the category; the record is then found by its id, and
    // an empty CategoryInfo comes back if it is missing.
    CategoryInfo makeCategory(const QString& name, const QString& icon = "folder", const QString& color = "blue") {
        const auto id = rig.session().saveCategory(std::nullopt, name, icon, color);
        EXPECT_TRUE(id);
        for (const auto& c : rig.session().categories())
            if (c.id == *id) return c;
        return {};
    }

    // Saves a login with password pw into the given category, or into none, and returns its id.
    UUID saveItem(const std::string& title, std::optional<UUID> category) {
        ItemOverview overview = loginOverview(title);
        overview.categoryID = category;
        EXPECT_TRUE(test::saved(rig.session(), overview, loginDetails("pw")));
        return overview.id();
    }

    // True when the folder remote holds a file at the item path for this id; also used with a
    // category's id.
    bool onRemote(const UUID& id) const { return fs::exists(rig.remoteFolder() / RemotePaths::item(id)); }

    // A row shown in a window of its own, so popups can anchor to it.
    std::unique_ptr<QWidget> showInWindow(QWidget* row) {
        // The layout puts the row into the window, so rows made with new go with the returned
        // window.
        auto window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        layout->addWidget(row);
        window->resize(260, 60);
        window->show();
        // Waits, within the test's time bound, until the window is on screen, so popups have an
        // anchor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), drovane::test::waitBoundMilliseconds));
        return window;
    }

    CoordinatorRig rig;
    SyncCoordinator* sync = nullptr;
    // Both read the rig's settings and are built after the rig, as declared.
    MainWindowState state{rig.settings};
    MenuLookStore looks{rig.settings};
};

TEST_F(CategoryRowTest, MarkAndSyncEntryOnlyWhileASyncMethodIsConfigured) {
    const CategoryInfo category = makeCategory("Private");
    // A count of 0 reads as the text 0.
    CategoryRow row(category, 0, rig.session(), sync, state, looks, {});
    EXPECT_EQ(row.countText(), "0");

    sync->setSynced(category.id, false);  // kept here, but no sync method yet
    EXPECT_FALSE(row.showsMark());
    EXPECT_EQ(menuTitles(row), (QStringList{"Edit\u2026", "---", "Delete\u2026"}));

    // apply sets the folder remote; from then on the same kept-here category shows the mark and
    // offers syncing.
    sync->apply(rig.folderRemote(), std::nullopt, true);
    EXPECT_TRUE(row.showsMark());
    EXPECT_EQ(row.mark()->toolTip(), "Stays on this computer");
    EXPECT_EQ(menuTitles(row), (QStringList{"Edit\u2026", "Sync this category", "---", "Delete\u2026"}));

    // Syncing takes the category out of the excluded set, and the entry flips to keeping it here.
    choose(row, "Sync this category");
    EXPECT_FALSE(sync->selection().excludedCategories.contains(category.id));
    EXPECT_FALSE(row.showsMark());
    EXPECT_EQ(menuTitles(row), (QStringList{"Edit\u2026", "Keep on this computer only", "---", "Delete\u2026"}));
}

TEST_F(CategoryRowTest, KeptOnThisComputerNothingOfItReachesTheRemote) {
    // The remote is set and settled before anything exists, so the later Sync now decides what
    // reaches the folder.
    sync->apply(rig.folderRemote(), std::nullopt, true);
    rig.settle();
    const CategoryInfo category = makeCategory("Private");
    const UUID kept = saveItem("diary", category.id);
    const UUID shared = saveItem("wifi", std::nullopt);
    // Categories are synced by default, so no mark yet.
    CategoryRow row(category, 1, rig.session(), sync, state, looks, {});
    EXPECT_FALSE(row.showsMark());

    choose(row, "Keep on this computer only");
    EXPECT_TRUE(row.showsMark());
    EXPECT_EQ(row.mark()->toolTip(), "Stays on this computer");
    EXPECT_EQ(menuTitles(row)[1], "Sync this category");

    bool done = false;
    // The callback marks when the sync has finished.
    sync->syncNow(true, [&] { done = true; });
    while (!done && rig.background.waiting() > 0) rig.settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(sync->status(), SyncCoordinator::Status::idle());
    // The uncategorised item reaches the remote; the item in the kept category does not.
    EXPECT_TRUE(onRemote(shared));
    EXPECT_FALSE(onRemote(kept));
    EXPECT_FALSE(onRemote(category.id));  // the category record stays here too
}

TEST_F(CategoryRowTest, DeleteAsksTheSidebar) {
    int asked = 0;
    // The callback passed in is what Delete runs.
    CategoryRow row(makeCategory("Old"), 2, rig.session(), sync, state, looks, [&] { ++asked; });
    choose(row, "Delete\u2026");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.session().categories().size(), 1u);  // the row deletes nothing itself
}

TEST_F(CategoryRowTest, HoverAndClickReplayTheTileAndClickSelects) {
    const CategoryInfo category = makeCategory("Work");
    // Made with new because the window built below takes it over.
    auto* rowPtr = new CategoryRow(category, 0, rig.session(), sync, state, looks, {});
    CategoryRow& row = *rowPtr;
    auto window = showInWindow(rowPtr);
    // The pulse value counts replays of the tile's motion; entering adds exactly one.
    int before = row.pulse()->value();
    sendEnter(&row);
    EXPECT_TRUE(row.isHovering());
    EXPECT_EQ(row.pulse()->value(), before + 1);
    sendLeave(&row);
    EXPECT_FALSE(row.isHovering());
    EXPECT_EQ(row.pulse()->value(), before + 1);  // leaving replays nothing
    before = row.pulse()->value();
    // A click on the centre selects this category and replays the tile at least once.
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.rect().center());
    EXPECT_EQ(state.selection(), SidebarSelection::category(category.id));
    EXPECT_TRUE(row.isSelected());
    EXPECT_GT(row.pulse()->value(), before);
    const int selectedPulse = row.pulse()->value();
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.rect().center());
    EXPECT_EQ(row.pulse()->value(), selectedPulse);  // already selected: nothing replays
}

TEST_F(CategoryRowTest, EditRenamesThroughTheSession) {
    const CategoryInfo category = makeCategory("Wrok", "briefcase", "green");
    auto* rowPtr = new CategoryRow(category, 0, rig.session(), sync, state, looks, {});
    CategoryRow& row = *rowPtr;
    auto window = showInWindow(rowPtr);

    // A blank name cannot be saved; the card stays open.
    row.edit();
    // Editing shows a LookEditorCard in the shared panel, filled from the row's category.
    LookEditorCard* card = panelContent<LookEditorCard>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->nameField()->text(), "Wrok");
    EXPECT_EQ(card->picker()->iconName(), "briefcase");
    EXPECT_EQ(card->picker()->colorName(), "green");
    // Spaces and a tab trim to an empty name.
    card->nameField()->setText("  \t ");
    card->confirm();
    EXPECT_EQ(panelContent<LookEditorCard>(), card);
    EXPECT_EQ(rig.session().categories().front().name, "Wrok");

    // Cancel closes and changes nothing.
    card->cancelButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
    EXPECT_EQ(rig.session().categories().front().name, "Wrok");

    row.edit();
    card = panelContent<LookEditorCard>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->nameField()->text(), "Wrok");
    // Surrounding spaces are trimmed, so the saved name is Work; the icon and colour stay as they
    // were.
    card->nameField()->setText(" Work ");
    card->confirm();
    // Lets the panel finish closing before the checks.
    QApplication::processEvents();
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
    ASSERT_EQ(rig.session().categories().size(), 1u);
    EXPECT_EQ(rig.session().categories().front(), (CategoryInfo{category.id, "Work", "briefcase", "green"}));
    // The row's title follows the rename.
    EXPECT_EQ(row.title(), "Work");
}

// The sidebar's commit, as it is wired there: trim, and create only a name that is not blank.
std::optional<UUID> commitLikeTheSidebar(VaultSession& session, const CategoryDraft& draft) {
    // Trims before the blank check, so a name of only spaces creates nothing.
    const QString name = LookEditorCard::trimmedName(draft.name);
    if (name.isEmpty()) return std::nullopt;
    return session.saveCategory(std::nullopt, name, draft.iconName, draft.colorName);
}

TEST_F(CategoryRowTest, DraftTakesFocusThenCommitsOnReturn) {
    std::optional<CategoryDraft> committed;
    int cancelled = 0;
    // rig.time is the fake clock behind the focus delay, so the focus moves only when the test
    // advances it.
    auto* draftRow = new CategoryDraftRow(
        {"", "folder", "orange"}, rig.time, [&](const CategoryDraft& d) { committed = d; }, [&] { ++cancelled; });
    auto window = showInWindow(draftRow);
    auto* other = new QLineEdit;  // holds the focus until the draft takes it
    static_cast<QHBoxLayout*>(window->layout())->insertWidget(0, other);
    other->show();
    other->setFocus();
    window->activateWindow();
    QApplication::processEvents();

    EXPECT_EQ(window->focusWidget(), other);
    // Advanced to just before focusDelay with the due work run: the focus stays on the other
    // field.
    rig.time.sleep(CategoryDraftRow::focusDelay - 0.01);
    rig.time.runDue();
    EXPECT_EQ(window->focusWidget(), other);
    // The last 0.01 reaches focusDelay, and the name field takes the focus.
    rig.time.sleep(0.01);
    rig.time.runDue();
    EXPECT_EQ(window->focusWidget(), draftRow->nameField());

    // The draft keeps what was typed, spaces included; trimming is left to whoever commits it.
    QTest::keyClicks(draftRow->nameField(), " Travel ");
    EXPECT_EQ(draftRow->draft().name, " Travel ");
    QTest::keyClick(draftRow->nameField(), Qt::Key_Return);
    ASSERT_TRUE(committed);
    // Return hands the draft to the commit callback unchanged and does not cancel.
    EXPECT_EQ(*committed, (CategoryDraft{" Travel ", "folder", "orange"}));
    EXPECT_EQ(cancelled, 0);

    // Committed as the sidebar does: saved as Travel, while a blank draft adds nothing.
    const auto id = commitLikeTheSidebar(rig.session(), *committed);
    ASSERT_TRUE(id);
    ASSERT_EQ(rig.session().categories().size(), 1u);
    EXPECT_EQ(rig.session().categories().front(), (CategoryInfo{*id, "Travel", "folder", "orange"}));
    EXPECT_FALSE(commitLikeTheSidebar(rig.session(), {"   ", "folder", "blue"}));
    EXPECT_EQ(rig.session().categories().size(), 1u);
}

TEST_F(CategoryRowTest, DraftEscapeCancelsAndLosingFocusDoesNot) {
    int cancelled = 0;
    // No commit callback here; only cancel is counted.
    auto* draftRow = new CategoryDraftRow({"Half", "folder", "blue"}, rig.time, {}, [&] { ++cancelled; });
    auto window = showInWindow(draftRow);
    auto* other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    other->show();
    // The delay has passed, so the draft held the focus before the other field takes it.
    rig.time.advance(CategoryDraftRow::focusDelay);
    other->setFocus();
    QApplication::processEvents();
    // Losing the focus neither cancels nor clears the typed name.
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(draftRow->nameField()->text(), "Half");
    QTest::keyClick(draftRow->nameField(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(CategoryRowTest, StylePickerRecoloursTheDraftWhileOpenAndGivesTheFocusBack) {
    auto* draftRow = new CategoryDraftRow({"Pets", "folder", "blue"}, rig.time, {}, {});
    auto window = showInWindow(draftRow);
    window->activateWindow();
    rig.time.advance(CategoryDraftRow::focusDelay);
    EXPECT_EQ(draftRow->styleButton()->toolTip(), "Choose icon and colour");

    // Opens a StylePickerCard in the shared panel.
    draftRow->styleButton()->click();
    auto* card = panelContent<StylePickerCard>();
    ASSERT_TRUE(card);
    card->picker()->pressAccessiblePart(5);  // the sixth swatch: red
    // A colour choice updates the draft and its tile at once, and the card stays open.
    EXPECT_EQ(draftRow->draft().colorName, "red");
    EXPECT_EQ(draftRow->tile()->colorName(), "red");
    EXPECT_EQ(panelContent<StylePickerCard>(), card);  // still open
    // Part 8 + k picks names()[k], as the two checks below show: 8 + 3 gives the name at index 3.
    card->picker()->pressAccessiblePart(8 + 3);        // an icon cell
    EXPECT_EQ(draftRow->draft().iconName, card->picker()->names()[3]);
    EXPECT_EQ(draftRow->tile()->iconName(), card->picker()->names()[3]);

    // The window takes the focus before Escape, so the name field holding it afterwards comes from
    // the panel closing.
    window->setFocus();
    QTest::keyClick(MenuPanelController::shared().panel()->content(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
    EXPECT_EQ(window->focusWidget(), draftRow->nameField());
}

// The real rows in the sidebar: one per category with its count and mark, and a new category named in the draft
// row from the title band's request to the created, selected category.
TEST_F(CategoryRowTest, InTheSidebar) {
    // Folder remote on and Work kept here with one item, so its row should show a count of 1 and
    // the mark.
    sync->apply(rig.folderRemote(), std::nullopt, true);
    const CategoryInfo work = makeCategory("Work");
    saveItem("Mail", work.id);
    sync->setSynced(work.id, false);
    // CategoryRows::make supplies the real rows the sidebar shows.
    Sidebar sidebar(rig.session(), state, looks, CategoryRows::make(rig.session(), sync, state, looks, rig.time));
    sidebar.resize(240, 640);
    sidebar.show();
    ASSERT_EQ(sidebar.categoryRows().size(), 1u);
    auto* row = qobject_cast<CategoryRow*>(sidebar.categoryRows()[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->countText(), "1");
    EXPECT_TRUE(row->showsMark());

    // The session's request flag is what brings up the draft row.
    rig.session().setNewCategoryRequested(true);
    auto* draft = qobject_cast<CategoryDraftRow*>(sidebar.draftRow());
    ASSERT_TRUE(draft);
    rig.time.advance(CategoryDraftRow::focusDelay);
    QTest::keyClicks(draft->nameField(), " Travel ");
    // The sidebar's flow holds the same draft text, still untrimmed.
    EXPECT_EQ(sidebar.flow().draft()->name, " Travel ");
    QTest::keyClick(draft->nameField(), Qt::Key_Return);
    QApplication::processEvents();
    // After Return the flow's draft is gone and the category exists trimmed, selected and with a
    // row of its own; the test takes the new category at index 0.
    EXPECT_FALSE(sidebar.flow().draft());
    ASSERT_EQ(rig.session().categories().size(), 2u);
    const CategoryInfo travel = rig.session().categories()[0];
    EXPECT_EQ(travel.name, "Travel");
    EXPECT_EQ(state.selection(), SidebarSelection::category(travel.id));
    EXPECT_EQ(sidebar.categoryRows().size(), 2u);
}

TEST_F(CategoryRowTest, Renderings) {
    sync->apply(rig.folderRemote(), std::nullopt, true);
    const CategoryInfo work = makeCategory("Work", "briefcase", "green");
    const CategoryInfo secret = makeCategory("A category with a rather long name", "drovane.shield", "purple");
    const CategoryInfo home = makeCategory("Home", "home", "orange");
    // Home is kept here, so its row carries the mark; the long-named category is the selected one.
    sync->setSynced(home.id, false);
    state.setSelection(SidebarSelection::category(secret.id));

    // renderBothAppearances builds the column with the first callback and checks each picture with
    // the second.
    renderBothAppearances(
        "category-rows",
        [&] {
            auto* column = new QWidget;
            column->setFixedWidth(240);
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(2);
            layout->addWidget(new CategoryRow(work, 12, rig.session(), sync, state, looks, {}));
            layout->addWidget(new CategoryRow(secret, 3, rig.session(), sync, state, looks, {}));  // selected
            layout->addWidget(new CategoryRow(home, 0, rig.session(), sync, state, looks, {}));    // local-only mark
            // Two drafts: an empty one and a filled one.
            layout->addWidget(new CategoryDraftRow({"", "folder", "teal"}, rig.time, {}, {}));
            layout->addWidget(new CategoryDraftRow({"Travel", "rocket", "pink"}, rig.time, {}, {}));
            return column;
        },
        [](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(showsSomething(picture));
            // The index checks take the three rows in the order they were added.
            auto rows = content->findChildren<CategoryRow*>();
            ASSERT_EQ(rows.size(), 3);
            EXPECT_FALSE(rows[0]->showsMark());
            EXPECT_TRUE(rows[2]->showsMark());
            EXPECT_TRUE(rows[1]->isSelected());
            // Only the short-named rows must show their whole title; the long name in rows[1] is
            // left out of this check.
            for (CategoryRow* row : {rows[0], rows[2]}) {
                auto* title = row->findChild<ElidedLabel*>();
                // On failure the message prints the label's width and its preferred width.
                EXPECT_EQ(title->shownText(), title->text()) << title->width() << " " << title->sizeHint().width();
            }
        });

    // The edit card as it opens beside its row.
    renderBothAppearances("category-row-editing", [&] {
        auto* pair = new QWidget;
        auto* layout = new QHBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The row at sidebar width, aligned to the top, beside an editor card filled with Work's
        // name, icon and colour.
        auto* row = new CategoryRow(work, 12, rig.session(), sync, state, looks, {});
        row->setFixedWidth(240);
        layout->addWidget(row, 0, Qt::AlignTop);
        layout->addWidget(new LookEditorCard("Edit category", "Save", "Category name", {}, {}, work.name, work.iconName,
                                             work.colorName));
        return pair;
    });
}

}  // namespace
}  // namespace drovane::test
