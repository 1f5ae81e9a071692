/*
 * Tests the Sync page's pure rules by calling each one directly, with no widgets. The rules are
 * the page height for the kind being edited and for what syncs, the status line's look and text
 * for each synchroniser status, and the count of items with their own setting written in words.
 * Each test walks a table of inputs and expected results, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include "Settings/SyncPageRules.h"

using namespace drovane;
using Backend = RemoteDraft::Backend;
using Look = SyncPageRules::StatusLine::Look;
using Status = SyncCoordinator::Status;

TEST(SyncPageRules, TheHeightFollowsTheKindBeingEditedAndWhatSyncs) {
    // Each row gives the kind being edited, whether a method is stored, the category count,
    // whether overrides exist, and the expected height. The rows imply sums: unstored github gives
    // 470, stored gives 590 (120 more), and two categories give 654 (32 each). Stored off with two
    // categories and overrides is 250 + 120 + 64 + 36 = 470, while unstored off stays 250 whatever
    // the categories and overrides.
    const struct {
        Backend editing;
        bool stored;
        int categories;
        bool overrides;
        int height;
    } cases[] = {
        {Backend::off, false, 3, true, 250},     {Backend::folder, false, 0, false, 330},
        {Backend::github, false, 0, false, 470}, {Backend::git, false, 0, false, 450},
        {Backend::webdav, false, 0, false, 440}, {Backend::s3, false, 0, false, 520},
        {Backend::github, true, 0, false, 590},  {Backend::github, true, 2, false, 654},
        {Backend::off, true, 2, true, 470},
    };
    // The message names the kind, the stored flag and the category count, so a failing row can be
    // told apart from its neighbours.
    for (const auto& c : cases)
        EXPECT_EQ(SyncPageRules::pageHeight(c.editing, c.stored, c.categories, c.overrides), c.height)
            << RemoteDraft::rawValue(c.editing) << " stored " << c.stored << " categories " << c.categories;
}

TEST(SyncPageRules, TheStatusLineSaysWhatTheSynchroniserDoes) {
    const Timestamp at = 1'700'000'000;
    // Every report carries the same generation, so only the pulled, pushed and conflict counts
    // differ between cases.
    auto report = [](int64_t pulled, int64_t pushed, int64_t conflicts) {
        return SyncReport{.pulled = pulled, .pushed = pushed, .conflicts = conflicts, .generation = 7};
    };
    // The cases show that the off, syncing, waiting and error statuses give their own text
    // whatever the report holds. Waiting and error repeat the status message word for word. Idle
    // with no sync date reads as saved, and idle with a date adds the counts when a report exists
    // and the merged count only when conflicts are above zero.
    const struct {
        const char* name;
        Status status;
        std::optional<Timestamp> lastSyncAt;
        std::optional<SyncReport> lastReport;
        SyncPageRules::StatusLine line;
    } cases[] = {
        {"off", Status::off(), at, report(1, 1, 0), {Look::off, "Sync is off."}},
        {"never synced",
         Status::idle(),
         std::nullopt,
         std::nullopt,
         {Look::saved, "Saved. Syncs after the next change or unlock."}},
        {"synced, no report", Status::idle(), at, std::nullopt, {Look::synced, "Synced 5 minutes ago"}},
        {"synced, nothing merged",
         Status::idle(),
         at,
         report(2, 1, 0),
         {Look::synced, "Synced 5 minutes ago \u00b7 \u21932 \u21911"}},
        {"synced, one merged",
         Status::idle(),
         at,
         report(0, 0, 1),
         {Look::synced, "Synced 5 minutes ago \u00b7 \u21930 \u21910 \u00b7 1 merged"}},
        {"synced, three merged",
         Status::idle(),
         at,
         report(12, 3, 3),
         {Look::synced, "Synced 5 minutes ago \u00b7 \u219312 \u21913 \u00b7 3 merged"}},
        {"syncing", Status::syncing(), at, report(2, 1, 0), {Look::syncing, "Syncing\u2026"}},
        {"waiting for another writer",
         Status::waiting("Another computer or program is writing to the sync folder /srv/Vault; the sync will try "
                         "again."),
         at,
         report(2, 1, 0),
         {Look::waiting,
          "Another computer or program is writing to the sync folder /srv/Vault; the sync will try again."}},
        {"failed",
         Status::error("Network error: timed out"),
         at,
         std::nullopt,
         {Look::error, "Network error: timed out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncPageRules::StatusLine line =
            SyncPageRules::statusLine(c.status, c.lastSyncAt, c.lastReport, [&](Timestamp date) {
                EXPECT_EQ(date, at);
                return QStringLiteral("5 minutes ago");
            });
        EXPECT_EQ(line.look, c.line.look);
        EXPECT_EQ(line.text, c.line.text);
    }
}

TEST(SyncPageRules, ItemsWithTheirOwnSettingAreCountedInWords) {
    // One gives the singular "item", and any other count gives "items", as the 2 and 11 rows show.
    EXPECT_EQ(SyncPageRules::overridesText(1), "1 item with their own setting");
    EXPECT_EQ(SyncPageRules::overridesText(2), "2 items with their own setting");
    EXPECT_EQ(SyncPageRules::overridesText(11), "11 items with their own setting");
}
