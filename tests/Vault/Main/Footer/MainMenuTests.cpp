// The application menu card's rows for each sync situation, and its header line.

#include <gtest/gtest.h>

#include "Main/MainMenu.h"

namespace drovane::MainMenu {
namespace {

// Builds content that differs only in the two sync flags, so each test varies just what the sync
// row reads. The shortcut and update texts come back as the trailing texts of the Quick Access and
// Check for updates rows.
Content contentWith(bool syncAvailable, bool syncing) {
    return {.workspaceName = "Personal",
            .statusText = "Sync ready",
            .shortcutLabel = "Ctrl+Alt+Space",
            .updateText = "Up to date",
            .syncAvailable = syncAvailable,
            .syncing = syncing};
}

// With sync available and idle, every row is enabled and the rows fall into groups of three, two
// and two. The trailing texts of Settings, Lock and Quit are fixed shortcuts that do not come from
// the content.
TEST(MainMenu, RowsInTheirGroups) {
    const std::vector<std::vector<Row>> expected = {
        {{Action::syncNow, "Sync now", std::nullopt, true},
         {Action::quickAccess, "Quick Access", QString("Ctrl+Alt+Space"), true},
         {Action::checkForUpdates, "Check for updates", QString("Up to date"), true}},
        {{Action::workspaces, "Workspaces", std::nullopt, true},
         {Action::settings, "Settings", QString("Ctrl+,"), true}},
        {{Action::lock, "Lock Drovane", QString("Ctrl+Shift+L"), true},
         {Action::quit, "Quit", QString("Ctrl+Q"), true}},
    };
    EXPECT_EQ(rowGroups(contentWith(true, false)), expected);
}

// Without sync the row says Off and is disabled whatever the syncing flag holds. With sync it is
// disabled only while syncing, and when idle it has no trailing text at all.
TEST(MainMenu, SyncNowFollowsTheSnapshot) {
    const struct {
        bool syncAvailable;
        bool syncing;
        std::optional<QString> trailing;
        bool enabled;
    } cases[] = {
        {false, false, QString("Off"), false},
        {false, true, QString("Off"), false},
        {true, true, QString("Syncing\u2026"), false},
        {true, false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "available " << c.syncAvailable << ", syncing " << c.syncing);
        const Row syncNow = rowGroups(contentWith(c.syncAvailable, c.syncing))[0][0];
        EXPECT_EQ(syncNow.action, Action::syncNow);
        EXPECT_EQ(syncNow.trailing, c.trailing);
        EXPECT_EQ(syncNow.enabled, c.enabled);
    }
}

// An emptied label gives a trailing text that is present but empty. Workspaces, by contrast, has
// no trailing text at all.
TEST(MainMenu, EmptyLabelsStayEmptyTrailingTexts) {
    Content content = contentWith(true, false);
    content.shortcutLabel.clear();
    content.updateText.clear();
    const auto groups = rowGroups(content);
    EXPECT_EQ(groups[0][1].trailing, QString());
    EXPECT_EQ(groups[0][2].trailing, QString());
    EXPECT_EQ(groups[1][0].trailing, std::nullopt);
}

// The status passes into the header whole, even when it carries its own middle dots, so the joined
// line holds three dots' worth of separators.
TEST(MainMenu, HeaderLineJoinsWorkspaceAndStatus) {
    Content content = contentWith(false, false);
    content.statusText = "Touch ID on \u00B7 no sync";
    EXPECT_EQ(headerLine(content), "Personal \u00B7 Touch ID on \u00B7 no sync");
}

}  // namespace
}  // namespace drovane::MainMenu
