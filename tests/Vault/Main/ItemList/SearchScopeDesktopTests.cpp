// A search inside a menu selection, as a person meets it in the real window under openbox: the list's header says
// where it looked, and when nothing there matches, the empty state offers the same search in all items.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Main/CountBadge.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/SearchField.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Tips/EmptyState.h"

namespace drovane::test {
namespace {

std::vector<std::string> listedTitles(const ItemList& list) {
    std::vector<std::string> titles;
    for (const ItemOverview& item : list.contents().items()) titles.push_back(item.title);
    return titles;
}

class SearchScope : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.unlock();
        rig.addLogin({.title = "Mail", .tags = {"work"}});
        rig.addLogin({.title = "Garden club", .username = "ada", .tags = {"home"}});
    }

    // The window at `size` with the tag "work" selected and "garden" typed into the search field.
    std::unique_ptr<MainWindow> searchGardenInWork(QSize size) {
        auto window = rig.makeWindow();
        if (!showForReal(window.get(), size)) return nullptr;
        window->state().setSelection(SidebarSelection::tag("work"));
        rig.pump(0);
        if (!pressKeys({QStringLiteral("ctrl+f")}) || !typeText(QStringLiteral("garden"))) return nullptr;
        rig.pump(0);
        return window;
    }

    MainWindowRig rig;
};

TEST_F(SearchScope, ASearchInATagSaysWhereItLookedAndOffersAllItems) {
    const auto window = searchGardenInWork(QSize(1040, 680));
    ASSERT_TRUE(window);
    auto* list = window->findChild<ItemList*>();
    ASSERT_TRUE(list);
    ASSERT_EQ(window->state().query(), "garden");
    EXPECT_EQ(list->titleLabel()->text(), "Results in work");
    EXPECT_EQ(list->countBadge()->text(), "0");
    ASSERT_TRUE(list->shownEmptyState());
    EXPECT_EQ(list->shownEmptyState()->titleLabel()->text(), "No matches");
    ASSERT_TRUE(list->searchAllButton());
    EXPECT_EQ(list->searchAllButton()->title(), "Search all items");
    ASSERT_TRUE(reachableByClick(list->searchAllButton()));

    ASSERT_TRUE(click(list->searchAllButton()));
    rig.pump(0);
    EXPECT_EQ(window->state().selection(), SidebarSelection::all());
    EXPECT_EQ(window->state().query(), "garden");
    EXPECT_EQ(window->findChild<SearchField*>()->edit()->text(), "garden");
    EXPECT_EQ(listedTitles(*list), std::vector<std::string>{"Garden club"});
    EXPECT_EQ(list->titleLabel()->text(), "Results");
    EXPECT_EQ(list->shownEmptyState(), nullptr);
}

// A search of all items that finds nothing has nowhere wider to look: no offer.
TEST_F(SearchScope, ASearchOfAllItemsOffersNothingWider) {
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    window->state().setSelection(SidebarSelection::all());
    rig.pump(0);
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+f")}));
    ASSERT_TRUE(typeText(QStringLiteral("nothing like it")));
    auto* list = window->findChild<ItemList*>();
    ASSERT_TRUE(list && list->shownEmptyState());
    EXPECT_EQ(list->titleLabel()->text(), "Results");
    EXPECT_TRUE(list->searchAllButton()->isHidden());
}

TEST_F(SearchScope, Renderings) {
    for (const QSize size : {MainWindow::minimumSize, QSize(1040, 680)}) {
        for (bool dark : {false, true}) {
            useAppearance(dark);
            const auto window = searchGardenInWork(size);
            ASSERT_TRUE(window);
            auto* list = window->findChild<ItemList*>();
            ASSERT_TRUE(list && list->shownEmptyState());
            // The offer is whole and in reach at every size.
            EXPECT_TRUE(reachableByClick(list->searchAllButton()));
            EXPECT_TRUE(liesWithin(list->searchAllButton(), list));
            EXPECT_FALSE(list->titleLabel()->isElided());
            const QImage picture = render(window.get(), QStringLiteral("search-in-tag-%1x%2-%3")
                                                            .arg(size.width())
                                                            .arg(size.height())
                                                            .arg(dark ? "dark" : "light"));
            EXPECT_TRUE(showsSomething(picture));
        }
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
