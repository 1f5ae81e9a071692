/*
 * Checks the main window's remembered state and its kept frame against settings backed by a JSON
 * file in a temporary directory. Each state test builds the chain TempDir, UserDefaults,
 * AppSettings, MainWindowState, so what the state writes lands in that file and a second chain on
 * the same path can read it back. The state tests cover the starting values, how the selection and
 * the selected item interact, signals that fire only on a real change, and following writes made
 * straight to the settings. The frame tests cover the JSON form of a kept frame, rejecting
 * malformed entries, and placing a kept frame on the screens present now.
 */
#include <gtest/gtest.h>

#include "Main/MainWindowFrame.h"
#include "Main/MainWindowState.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Support/TempDir.h"

using namespace drovane;

namespace {

// Members are built in declaration order, so each exists before the next takes it: the file, the
// defaults over it, the settings over those, and the state over the settings.
class MainWindowStateTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
    MainWindowState state{settings};
    // One random id serves as the selected item and, in the category test, as a category id.
    UUID item = UUID::random();
};

// A fresh defaults file yields home with no item, the menu expanded, a list 330 wide, a window
// 1040 wide and no welcome shown yet.
TEST_F(MainWindowStateTest, StartsOnOverviewWithDefaults) {
    EXPECT_EQ(state.selection(), SidebarSelection::home());
    EXPECT_FALSE(state.selectedItem());
    EXPECT_TRUE(state.menuExpanded());
    EXPECT_EQ(state.listWidth(), 330);
    EXPECT_FALSE(state.didShowWelcome());
    EXPECT_EQ(state.windowWidth(), 1040);
}

// An item chosen under All survives a move to Favorites; only going back to home drops it.
TEST_F(MainWindowStateTest, SelectingOverviewClearsSelectedItemButOtherEntriesKeepIt) {
    state.setSelection(SidebarSelection::all());
    state.setSelectedItem(item);
    state.setSelection(SidebarSelection::favorites());
    EXPECT_EQ(state.selectedItem(), item);
    state.setSelection(SidebarSelection::home());
    EXPECT_FALSE(state.selectedItem());
}

// A cleared selection still reads as home through selectionOrHome, and currentCategory is empty
// unless the selection is a category, whose id it then returns.
TEST_F(MainWindowStateTest, NoSelectionReadsAsHomeAndCategoryOnlyFromCategory) {
    state.setSelection(std::nullopt);
    EXPECT_EQ(state.selectionOrHome(), SidebarSelection::home());
    EXPECT_FALSE(state.currentCategory());
    state.setSelection(SidebarSelection::category(item));
    EXPECT_EQ(state.currentCategory(), item);
}

// Home is already selected and the query already empty, so the first two setters emit nothing; a
// new tag and a new query then emit exactly once each.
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
    // Expected to reach two: one from setListWidth and one from the direct settings write below.
    int listWidth = 0;
    QObject::connect(&state, &MainWindowState::listWidthChanged, [&] { ++listWidth; });
    // A fractional width, so the round trip shows the fraction is kept rather than rounded.
    state.setListWidth(412.5);
    state.setMenuExpanded(false);
    // A second chain on the same file sees the written width and the collapsed menu.
    UserDefaults reread{dir / "defaults.json"};
    AppSettings rereadSettings{reread};
    MainWindowState again{rereadSettings};
    EXPECT_EQ(again.listWidth(), 412.5);
    EXPECT_FALSE(again.menuExpanded());
    // A write made straight to the settings, as another writer would make, still reaches this
    // state's signal.
    settings.set(MainWindowState::listWidthKey, 300);
    EXPECT_EQ(listWidth, 2);
    // A value that is not a number reads as the 330 default.
    settings.set(MainWindowState::listWidthKey, "wide");
    EXPECT_EQ(state.listWidth(), 330);
}

}  // namespace

// MARK: - The window's frame kept for the next start

TEST(MainWindowFrameTest, AKeptFrameReadsBackAndAnythingElseReadsAsNone) {
    test::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
    EXPECT_EQ(MainWindowFrame::stored(settings), std::nullopt);
    // The rectangle, then decoration margins as left, top, right, bottom; the maximized flag is
    // left out and defaults to false.
    const MainWindowFrame::Kept kept{QRect(140, 127, 1200, 760), QMargins(1, 24, 1, 5)};
    MainWindowFrame::store(settings, kept);
    EXPECT_EQ(MainWindowFrame::stored(settings), kept);
    // The stored form: four rectangle fields, the decoration as a four-number array, and maximized
    // as a boolean.
    EXPECT_EQ(*settings.value(MainWindowFrame::key), (nlohmann::json{{"x", 140},
                                                                     {"y", 127},
                                                                     {"width", 1200},
                                                                     {"height", 760},
                                                                     {"decoration", {1, 24, 1, 5}},
                                                                     {"maximized", false}}));
    const MainWindowFrame::Kept maximized{QRect(140, 127, 1200, 760), QMargins(1, 24, 1, 5), true};
    MainWindowFrame::store(settings, maximized);
    EXPECT_EQ(MainWindowFrame::stored(settings), maximized);
    // Only the four rectangle fields: the decoration reads as empty margins and the frame as not
    // maximized.
    settings.set(MainWindowFrame::key, nlohmann::json{{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}});
    EXPECT_EQ(MainWindowFrame::stored(settings), (MainWindowFrame::Kept{QRect(1, 2, 3, 4), QMargins()}))
        << "no decoration kept: none; not maximized";
    // maximized given as the number 1 rather than a boolean is not taken as maximized; the rest
    // still reads.
    settings.set(MainWindowFrame::key,
                 nlohmann::json{{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}, {"maximized", 1}});
    EXPECT_EQ(MainWindowFrame::stored(settings), (MainWindowFrame::Kept{QRect(1, 2, 3, 4), QMargins()}))
        << "an odd maximized: not maximized";
    // Each reads as none: a bare string, a missing height, a zero width, and an x given as a
    // string.
    for (const nlohmann::json& odd :
         {nlohmann::json("140,127"), nlohmann::json{{"x", 1}, {"y", 2}, {"width", 3}},
          nlohmann::json{{"x", 1}, {"y", 2}, {"width", 0}, {"height", 5}},
          nlohmann::json{{"x", "1"}, {"y", 2}, {"width", 3}, {"height", 5}}}) {
        settings.set(MainWindowFrame::key, odd);
        EXPECT_EQ(MainWindowFrame::stored(settings), std::nullopt) << odd.dump();
    }
}

// The expected rectangles show the rule: a frame that fits stays, one sticking out is pulled in to
// the nearest edge, one too large shrinks to the screen, and one spanning two screens moves to the
// one holding more of it. Its monitor went away: 2000,200 at 1200x760 on the 1440x900 laptop
// becomes x 1440 - 1200 = 240 and y 900 - 760 = 140.
TEST(MainWindowFrameTest, AKeptFrameIsBroughtOntoTheScreensThereAreNow) {
    const QSize minimum(720, 480);
    const QRect laptop(0, 0, 1440, 900);
    const QRect monitor(1440, 0, 2560, 1440);
    const QRect panelled(0, 30, 1440, 870);  // a panel along the top
    const struct {
        const char* name;
        MainWindowFrame::Kept kept;
        std::vector<QRect> screens;
        QRect placed;
    } cases[] = {
        {"on a screen: as it was", {{140, 127, 1200, 760}, {}}, {laptop}, {140, 127, 1200, 760}},
        {"on the second screen", {{2000, 200, 1200, 760}, {}}, {laptop, monitor}, {2000, 200, 1200, 760}},
        {"its monitor went away", {{2000, 200, 1200, 760}, {}}, {laptop}, {240, 140, 1200, 760}},
        {"partly off the right edge", {{1000, 300, 1040, 680}, {}}, {laptop}, {400, 220, 1040, 680}},
        {"above the panel", {{100, 0, 1040, 680}, {}}, {panelled}, {100, 30, 1040, 680}},
        {"larger than the screen left", {{2000, 0, 2400, 1400}, {}}, {laptop}, {0, 0, 1440, 900}},
        {"mostly on the second of two", {{1300, 100, 1040, 680}, {}}, {laptop, monitor}, {1440, 100, 1040, 680}},
        {"no screens known", {{5000, 5000, 800, 600}, {}}, {}, {5000, 5000, 800, 600}},
        // The title bar and borders stay on the screen as well.
        {"its title bar above the screen", {{100, 10, 1040, 680}, {2, 28, 2, 4}}, {laptop}, {100, 28, 1040, 680}},
        {"taller than the screen with its frame",
         {{2000, 0, 1200, 1400}, {2, 28, 2, 4}},
         {laptop},
         {238, 28, 1200, 868}},
    };
    // With decoration 2,28,2,4 the whole frame must fit: the tall window keeps 900 - 28 - 4 = 868
    // of height at y 28, and x becomes 1440 - 2 - 1200 = 238 so the right border stays on the
    // laptop.
    for (const auto& c : cases) {
        // Names the failing case in the report.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWindowFrame::onScreens(c.kept, c.screens, minimum), c.placed);
    }
}
