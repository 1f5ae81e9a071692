/*
 * Tests that check the sidebar's sections, rows and counts, and its new-category draft and delete
 * flows, against a live session. Each test seeds the vault with the fixture's addCategory and
 * addItem, then builds a Sidebar from the shared session, state and looks. The shown and titles
 * helpers read the result back as ordered title and count pairs. The draft and the deletion run
 * through the sidebar's flow, and confirmation boxes are answered by button role. Later tests
 * drive the same paths through MenuColumn and NewCategoryRouter, and render the column in both
 * appearances.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "AppTest.h"
#include "Main/NewCategoryRouter.h"
#include "Main/SidebarCategoryFlow.h"
#include "PlainCategoryRows.h"
#include "SidebarFixture.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Look/LookTile.h"
#include "UI/Main/EntryTile.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/MenuHeader.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/NewCategoryCard.h"
#include "UI/Main/Sidebar.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"

using namespace drovane;

namespace {

// A row's visible title and count text, compared as a pair; the defaulted equality lets EXPECT_EQ
// compare whole sections as vectors.
struct Shown {
    QString title;
    QString count;  // "" when the row shows none
    bool operator==(const Shown&) const = default;
};
// gtest finds this by argument-dependent lookup in the same namespace, so a failed comparison
// prints "title [count]" instead of raw bytes.
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.title.toStdString() << " [" << shown.count.toStdString() << "]";
}

// Keeps the rows' order, so a comparison checks the section's order as well as its contents.
std::vector<Shown> shown(const std::vector<MenuRow*>& rows) {
    std::vector<Shown> result;
    for (MenuRow* row : rows) result.push_back({row->title(), row->countText()});
    return result;
}

QStringList titles(const std::vector<MenuHeader*>& headers) {
    QStringList result;
    for (MenuHeader* header : headers) result << header->title();
    return result;
}

class SidebarViewTest : public ::testing::Test, public test::SidebarFixture {
  protected:
    // Each call makes a new, unshown sidebar at the width of an expanded column and 640 tall;
    // tests that need it visible or exposed call show() themselves.
    std::unique_ptr<Sidebar> sidebar() {
        auto made = std::make_unique<Sidebar>(session, state, looks, test::plainCategoryRows(state, looks));
        made->resize(MenuColumn::expandedWidth, 640);
        return made;
    }
    // The rows of the Categories section as menu rows (the plain stand-ins are).
    static std::vector<MenuRow*> categoryRows(const Sidebar& bar) {
        std::vector<MenuRow*> rows;
        // An unchecked cast; it holds only because plainCategoryRows supplies MenuRow widgets.
        for (QWidget* row : bar.categoryRows()) rows.push_back(static_cast<MenuRow*>(row));
        return rows;
    }
    static QLineEdit* draftField(const Sidebar& bar) {
        // Yields nullptr when no draft is open, so callers can ASSERT on the field before typing
        // into it.
        return bar.draftRow() ? bar.draftRow()->findChild<QLineEdit*>() : nullptr;
    }
    static void answer(Sidebar& bar, bool deleteIt) {
        // The box may appear only after the event loop runs, hence the wait; a failed ASSERT here
        // leaves only this helper, and the test then fails on its own later checks.
        ASSERT_TRUE(test::waitUntil([&] { return bar.deleteConfirmation() && bar.deleteConfirmation()->isVisible(); }));
        QMessageBox* box = bar.deleteConfirmation();
        // Clicks the first button whose destructive role matches deleteIt: Delete when true, the
        // first other button when false; if none matches, nothing is clicked.
        for (QAbstractButton* button : box->buttons())
            if ((box->buttonRole(button) == QMessageBox::DestructiveRole) == deleteIt) return button->click();
    }
};

// With no items, Overview and Recent show no count, every other entry shows "0", and no Tags
// header appears.
TEST_F(SidebarViewTest, EmptyVaultShowsVaultCategoriesAndTypesWithoutTags) {
    auto bar = sidebar();
    EXPECT_EQ(titles(bar->headers()), (QStringList{"Vault", "Categories", "Types"}));
    EXPECT_EQ(shown(bar->vaultRows()),
              (std::vector<Shown>{{"Overview", ""}, {"All items", "0"}, {"Favorites", "0"}, {"Recent", ""}}));
    EXPECT_TRUE(bar->categoryRows().empty());
    EXPECT_FALSE(bar->draftRow());
    EXPECT_EQ(shown(bar->typeRows()), (std::vector<Shown>{{"Login", "0"},
                                                          {"API Key", "0"},
                                                          {"Database", "0"},
                                                          {"Webhook", "0"},
                                                          {"Secure Note", "0"},
                                                          {"SSH Key", "0"}}));
    EXPECT_TRUE(bar->tagRows().empty());
    EXPECT_EQ(bar->addButton()->help(), "New category");
    EXPECT_EQ(bar->addButton()->glyphSize(), 10);
    EXPECT_EQ(bar->addButton()->diameter(), 22);
}

// The 4 vault rows followed by the 6 type rows must line up, index by index, with
// MenuEntry::allCases(); the webhook look is changed first so the tiles are shown to read looks
// rather than defaults.
TEST_F(SidebarViewTest, EntryRowsTargetTheirSelectionsWithTheirLooks) {
    looks.set(MenuEntry::webhook, QStringLiteral("key"), QStringLiteral("pink"));
    auto bar = sidebar();
    std::vector<MenuRow*> rows = bar->vaultRows();
    for (MenuRow* row : bar->typeRows()) rows.push_back(row);
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const MenuEntry entry = MenuEntry::allCases()[i];
        EXPECT_EQ(rows[i]->entry(), entry);
        EXPECT_EQ(rows[i]->target(), entry.target());
        auto* tile = static_cast<EntryTile*>(rows[i]->leadingView());
        EXPECT_EQ(tile->iconName(), looks.look(entry).icon);
        EXPECT_EQ(tile->colorName(), looks.look(entry).color);
        EXPECT_EQ(tile->width(), 22);
    }
}

// Three items, two of them favourites: All items 3, Favorites 2, Login 2, SSH Key 1. "archive" is
// listed before "Work", so categories are not ordered by code point, while the tags "Work" and
// "work" stay distinct.
TEST_F(SidebarViewTest, CountsCategoriesAndTagsFollowTheVault) {
    const UUID work = addCategory("Work", "briefcase", "orange");
    addCategory("archive");
    addItem(ItemType::login, {"work", "Work"}, true, work);
    addItem(ItemType::login, {"work"}, false, work);
    addItem(ItemType::sshKey, {"alpha"}, true);
    auto bar = sidebar();
    EXPECT_EQ(titles(bar->headers()), (QStringList{"Vault", "Categories", "Types", "Tags"}));
    EXPECT_EQ(shown(bar->vaultRows()),
              (std::vector<Shown>{{"Overview", ""}, {"All items", "3"}, {"Favorites", "2"}, {"Recent", ""}}));
    EXPECT_EQ(shown(categoryRows(*bar)), (std::vector<Shown>{{"archive", "0"}, {"Work", "2"}}));
    EXPECT_EQ(shown(bar->typeRows())[0], (Shown{"Login", "2"}));
    EXPECT_EQ(shown(bar->typeRows())[5], (Shown{"SSH Key", "1"}));
    EXPECT_EQ(shown(bar->tagRows()), (std::vector<Shown>{{"Work", ""}, {"alpha", ""}, {"work", ""}}));
    // Index 2 is the lowercase "work" tag, so the selection is checked against that exact
    // spelling.
    bar->tagRows()[2]->click();
    EXPECT_EQ(state.selection(), SidebarSelection::tag("work"));

    // A new item updates the counts, the category rows stay; the Tags section goes when no item has a tag.
    QWidget* workRow = bar->categoryRows()[1];
    addItem(ItemType::webhook, {}, false, work);
    EXPECT_EQ(bar->vaultRows()[1]->countText(), "4");
    // Type index 3 is Webhook, which goes from no items to one.
    EXPECT_EQ(bar->typeRows()[3]->countText(), "1");
    EXPECT_EQ(bar->categoryRows()[1], workRow);
    EXPECT_EQ(categoryRows(*bar)[1]->countText(), "3");
    session.saveCategory(work, "Work renamed", "briefcase", "orange");
    EXPECT_EQ(shown(categoryRows(*bar)), (std::vector<Shown>{{"archive", "0"}, {"Work renamed", "3"}}));
    // Iterates a copy of the items, and writes straight to the store; the sidebar is checked only
    // after session.reload().
    for (const ItemOverview& item : std::vector<ItemOverview>(session.items())) {
        ItemOverview untagged = item;
        untagged.tags.clear();
        session.store()->save(untagged, session.store()->details(item.id()));
    }
    session.reload();
    EXPECT_TRUE(bar->tagRows().empty());
    EXPECT_EQ(titles(bar->headers()), (QStringList{"Vault", "Categories", "Types"}));
}

// The draft colour follows the number of categories: with none it is blue, and after "One" exists
// it is orange; the second click discards "Half" instead of committing it, so only "One" remains.
TEST_F(SidebarViewTest, AddButtonOpensADraftInThePaletteOrderAndReplacesAPendingOne) {
    auto bar = sidebar();
    bar->show();
    bar->addButton()->click();
    ASSERT_TRUE(bar->draftRow());
    EXPECT_EQ(bar->draftRow()->findChild<LookTile*>()->colorName(), "blue");
    QTest::keyClicks(draftField(*bar), "Half");
    EXPECT_EQ(bar->flow().draft()->name, "Half");
    addCategory("One");
    bar->addButton()->click();
    // Lets the replaced draft row be torn down before the new field is read.
    QApplication::processEvents();
    EXPECT_EQ(draftField(*bar)->text(), "") << "a fresh draft";
    EXPECT_EQ(bar->draftRow()->findChild<LookTile*>()->colorName(), "orange");
    EXPECT_EQ(bar->categoryRows().size(), 1u);
}

TEST_F(SidebarViewTest, ReturnCommitsTheDraftAndSelectsTheNewCategory) {
    auto bar = sidebar();
    bar->show();
    bar->addButton()->click();
    QLineEdit* field = draftField(*bar);
    ASSERT_TRUE(field);
    // The padded name is stored trimmed as "Travel".
    QTest::keyClicks(field, "  Travel ");
    QTest::keyClick(field, Qt::Key_Return);
    // The draft row goes away only once the event loop has run.
    QApplication::processEvents();
    EXPECT_FALSE(bar->draftRow());
    ASSERT_EQ(session.categories().size(), 1u);
    EXPECT_EQ(session.categories()[0].name, "Travel");
    EXPECT_EQ(state.selection(), SidebarSelection::category(session.categories()[0].id));
    ASSERT_EQ(bar->categoryRows().size(), 1u);
    EXPECT_TRUE(categoryRows(*bar)[0]->isSelected());
}

TEST_F(SidebarViewTest, EscapeCancelsTheDraft) {
    auto bar = sidebar();
    bar->show();
    bar->addButton()->click();
    // Escape discards the typed name and writes nothing to the session.
    QTest::keyClicks(draftField(*bar), "Gone");
    QTest::keyClick(draftField(*bar), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(bar->draftRow());
    EXPECT_TRUE(session.categories().empty());
}

TEST_F(SidebarViewTest, DeletingTheSelectedCategoryAfterConfirmationSelectsAllItems) {
    const UUID work = addCategory("Work");
    addItem(ItemType::login, {}, false, work);
    auto bar = sidebar();
    bar->show();
    // The window must be exposed before the context menu and the confirmation box are driven.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get(), drovane::test::waitBoundMilliseconds));
    categoryRows(*bar)[0]->click();
    std::unique_ptr<QMenu> menu = categoryRows(*bar)[0]->makeContextMenu();
    // The context menu's last action is the delete request, which opens the confirmation instead
    // of deleting at once.
    menu->actions().back()->trigger();
    ASSERT_TRUE(bar->deleteConfirmation());
    EXPECT_EQ(bar->deleteConfirmation()->text(), "Delete \u201CWork\u201D?");
    EXPECT_EQ(bar->deleteConfirmation()->informativeText(), "Its items are kept and become uncategorized.");
    answer(*bar, true);
    // Deletion finishes asynchronously after the answer, hence the wait; the selection then falls
    // back to All items, which still counts the kept item.
    ASSERT_TRUE(test::waitUntil([&] { return bar->categoryRows().empty(); }));
    EXPECT_EQ(state.selection(), SidebarSelection::all());
    EXPECT_TRUE(bar->vaultRows()[1]->isSelected());
    EXPECT_EQ(bar->vaultRows()[1]->countText(), "1") << "its item is kept";
    EXPECT_FALSE(bar->flow().deleting());
}

TEST_F(SidebarViewTest, CancellingTheConfirmationKeepsTheCategory) {
    addCategory("Work");
    auto bar = sidebar();
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get(), drovane::test::waitBoundMilliseconds));
    categoryRows(*bar)[0]->makeContextMenu()->actions().back()->trigger();
    answer(*bar, false);
    // After Cancel the box is cleared asynchronously, the flow leaves its deleting state, and the
    // category stays.
    ASSERT_TRUE(test::waitUntil([&] { return !bar->deleteConfirmation(); }));
    EXPECT_FALSE(bar->flow().deleting());
    EXPECT_EQ(session.categories().size(), 1u);
}

TEST_F(SidebarViewTest, RequestWhileShownOpensADraftAndIsLowered) {
    auto bar = sidebar();
    bar->show();
    // While the sidebar is shown, raising the request opens a draft at once and lowers the flag
    // again.
    session.setNewCategoryRequested(true);
    EXPECT_TRUE(bar->draftRow());
    EXPECT_FALSE(session.newCategoryRequested());
}

TEST_F(SidebarViewTest, RequestPendingWhenTheSidebarComesIntoViewIsTaken) {
    auto bar = sidebar();
    // While hidden, the request stays raised and untaken; show() takes it.
    session.setNewCategoryRequested(true);
    EXPECT_FALSE(bar->draftRow()) << "not shown yet";
    EXPECT_TRUE(session.newCategoryRequested());
    bar->show();
    EXPECT_TRUE(bar->draftRow());
    EXPECT_FALSE(session.newCategoryRequested());
}

// The mend: in a window too narrow for the sidebar, New > Category still leads somewhere, every time.
TEST_F(SidebarViewTest, NarrowWindowRequestOpensTheNewCategoryCardAndCreatesTheCategory) {
    QWidget window;
    // 720 wide, with the anchor near the right edge where the card is to open; the state is told
    // the same width, and the column starts collapsed.
    window.resize(720, 400);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(600, 10, 80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, drovane::test::waitBoundMilliseconds));
    state.setWindowWidth(720);
    MenuColumn column(
        false, [this] { return new Sidebar(session, state, looks, test::plainCategoryRows(state, looks)); }, {});
    NewCategoryRouter router(session, state, [&] { NewCategoryCard::show(anchor, session, state); });

    // Two rounds prove the route works repeatedly: each request is lowered at once, the shared
    // panel holds the card, and the next round starts only after the panel has closed.
    for (const char* name : {"First", "Second"}) {
        session.setNewCategoryRequested(true);
        EXPECT_FALSE(session.newCategoryRequested());
        MenuPanel* panel = MenuPanelController::shared().panel();
        ASSERT_TRUE(panel);
        auto* card = panel->findChild<LookEditorCard*>();
        ASSERT_TRUE(card);
        card->nameField()->setText(QString::fromLatin1(name));
        card->confirm();
        ASSERT_TRUE(test::waitUntil([] { return !MenuPanelController::shared().panel(); }));
    }
    // The last confirmed category becomes the selection; with one category already present, it
    // gets orange, as the draft row would.
    ASSERT_EQ(session.categories().size(), 2u);
    EXPECT_EQ(state.selection(),
              SidebarSelection::category(
                  std::find_if(session.categories().begin(), session.categories().end(), [](const CategoryInfo& c) {
                      return c.name == "Second";
                  })->id));
    EXPECT_EQ(std::find_if(session.categories().begin(), session.categories().end(),
                           [](const CategoryInfo& c) { return c.name == "Second"; })
                  ->colorName,
              "orange")
        << "the card starts with the draft row's next colour";
}

TEST_F(SidebarViewTest, ColumnWidthsAndCollapsingDropsADraft) {
    MenuColumn column(
        true, [this] { return new Sidebar(session, state, looks, test::plainCategoryRows(state, looks)); }, {});
    // An expanded column is 232 wide, a collapsed one 56.
    EXPECT_EQ(column.width(), 232);
    auto* bar = static_cast<Sidebar*>(column.content());
    bar->flow().startDraft();
    column.setExpanded(false);
    EXPECT_EQ(column.width(), 56);
    column.setExpanded(true);
    // The content is fetched again after re-expanding, because the sidebar may be rebuilt; either
    // way the draft is gone and nothing was committed.
    bar = static_cast<Sidebar*>(column.content());
    EXPECT_FALSE(bar->flow().draft());
    EXPECT_TRUE(session.categories().empty());
}

TEST_F(SidebarViewTest, Renderings) {
    const UUID work = addCategory("Work", "briefcase", "orange");
    addCategory("Personal projects and other long names", "home", "green");
    addItem(ItemType::login, {"finance", "Team"}, true, work);
    addItem(ItemType::apiKey, {"cloud"}, false, work);
    addItem(ItemType::sshKey);
    looks.set(MenuEntry::sshKey, std::nullopt, QStringLiteral("red"));
    state.setSelection(SidebarSelection::category(work));
    // The factory builds a 900-tall column with an open draft and the first type row hovered; the
    // check runs on each appearance's picture.
    test::renderBothAppearances(
        "sidebar",
        [this] {
            auto* column = new MenuColumn(
                true, [this] { return new Sidebar(session, state, looks, test::plainCategoryRows(state, looks)); },
                {});
            column->setFixedHeight(900);
            auto* bar = static_cast<Sidebar*>(column->content());
            bar->flow().startDraft();
            test::sendEnter(bar->typeRows()[0]);
            return column;
        },
        [](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(test::showsSomething(picture));
            test::expectEveryLabelShowsItsText(content);
            // Every title but the long category name fits whole.
            auto* bar = static_cast<Sidebar*>(static_cast<MenuColumn*>(content)->content());
            std::vector<MenuRow*> rows = bar->vaultRows();
            for (MenuRow* row : bar->typeRows()) rows.push_back(row);
            for (MenuRow* row : bar->tagRows()) rows.push_back(row);
            // Index 1 is "Work": the long name sorts first and is the only title expected to end
            // in an ellipsis.
            rows.push_back(categoryRows(*bar)[1]);
            for (MenuRow* row : rows) EXPECT_EQ(row->titleLabel()->shownText(), row->title());
            EXPECT_TRUE(categoryRows(*bar)[0]->titleLabel()->shownText().endsWith(QChar(0x2026)));
        });
}

}  // namespace
