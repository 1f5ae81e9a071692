#include <gtest/gtest.h>

#include "Main/MainWindowState.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Support/TempDir.h"

using namespace drovane;

namespace {

class MainWindowStateTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
    MainWindowState state{settings};
    UUID item = UUID::random();
};

TEST_F(MainWindowStateTest, StartsOnOverviewWithDefaults) {
    EXPECT_EQ(state.selection(), SidebarSelection::home());
    EXPECT_FALSE(state.selectedItem());
    EXPECT_TRUE(state.menuExpanded());
    EXPECT_EQ(state.listWidth(), 330);
    EXPECT_FALSE(state.didShowWelcome());
    EXPECT_EQ(state.windowWidth(), 1040);
}

TEST_F(MainWindowStateTest, SelectingOverviewClearsSelectedItemButOtherEntriesKeepIt) {
    state.setSelection(SidebarSelection::all());
    state.setSelectedItem(item);
    state.setSelection(SidebarSelection::favorites());
    EXPECT_EQ(state.selectedItem(), item);
    state.setSelection(SidebarSelection::home());
    EXPECT_FALSE(state.selectedItem());
}

TEST_F(MainWindowStateTest, NoSelectionReadsAsHomeAndCategoryOnlyFromCategory) {
    state.setSelection(std::nullopt);
    EXPECT_EQ(state.selectionOrHome(), SidebarSelection::home());
    EXPECT_FALSE(state.currentCategory());
    state.setSelection(SidebarSelection::category(item));
    EXPECT_EQ(state.currentCategory(), item);
}

TEST_F(MainWindowStateTest, SignalsOnlyOnChange) {
    int selection = 0, query = 0;
    QObject::connect(&state, &MainWindowState::selectionChanged, [&] { ++selection; });
    QObject::connect(&state, &MainWindowState::queryChanged, [&] { ++query; });
    state.setSelection(SidebarSelection::home());
    state.setQuery("");
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(query, 0);
    state.setSelection(SidebarSelection::tag("a"));
    state.setQuery("git");
    EXPECT_EQ(selection, 1);
    EXPECT_EQ(query, 1);
}

TEST_F(MainWindowStateTest, PreferencesPersistAndFollowOtherWriters) {
    int listWidth = 0;
    QObject::connect(&state, &MainWindowState::listWidthChanged, [&] { ++listWidth; });
    state.setListWidth(412.5);
    state.setMenuExpanded(false);
    UserDefaults reread{dir / "defaults.json"};
    AppSettings rereadSettings{reread};
    MainWindowState again{rereadSettings};
    EXPECT_EQ(again.listWidth(), 412.5);
    EXPECT_FALSE(again.menuExpanded());
    settings.set(MainWindowState::listWidthKey, 300);
    EXPECT_EQ(listWidth, 2);
    settings.set(MainWindowState::listWidthKey, "wide");
    EXPECT_EQ(state.listWidth(), 330);
}

}  // namespace
