// The category row's local-only mark and context menu for each sync configuration and selection.

#include <gtest/gtest.h>

#include "Main/CategoryRowRules.h"

namespace drovane {
namespace {

using namespace CategoryRowRules;

// Turns entries into comparable strings: an entry without an action is a separator and shows as
// ---.
std::vector<QString> titles(const std::vector<MenuEntry>& entries) {
    std::vector<QString> result;
    for (const auto& e : entries) result.push_back(e.action ? e.title : QStringLiteral("---"));
    return result;
}

// keptHere excludes this category and otherKeptHere a different one, so only keptHere counts as
// keeping this category local; without a remote neither gives a mark or a sync entry.
TEST(CategoryRowRules, MarkAndMenuFollowConfigurationAndSelection) {
    const UUID category = UUID::random();
    SyncSelection keptHere;
    keptHere.excludedCategories.insert(category);
    SyncSelection otherKeptHere;
    otherKeptHere.excludedCategories.insert(UUID::random());
    const RemoteConfig folder = RemoteConfig::folder("/tmp/remote");
    // syncAction stays empty where no sync entry is expected, which skips the check of the second
    // entry.
    struct Case {
        const char* name;
        RemoteConfig config;
        SyncSelection selection;
        bool mark;
        std::vector<QString> menu;
        std::optional<Action> syncAction;
    } cases[] = {
        {"no remote, kept here", RemoteConfig::off(), keptHere, false, {"Edit\u2026", "---", "Delete\u2026"}, {}},
        {"no remote, synced", RemoteConfig::off(), SyncSelection(), false, {"Edit\u2026", "---", "Delete\u2026"}, {}},
        {"remote, synced",
         folder,
         otherKeptHere,
         false,
         {"Edit\u2026", "Keep on this computer only", "---", "Delete\u2026"},
         Action::keepHere},
        {"remote, kept here",
         folder,
         keptHere,
         true,
         {"Edit\u2026", "Sync this category", "---", "Delete\u2026"},
         Action::sync},
    };
    // For each case: the mark, the titles in order, Edit first, a destructive Delete last and,
    // with a remote, the sync entry second.
    for (const auto& c : cases) {
        EXPECT_EQ(showsLocalOnlyMark(c.config, c.selection, category), c.mark) << c.name;
        const auto entries = menu(c.config, c.selection, category);
        EXPECT_EQ(titles(entries), c.menu) << c.name;
        EXPECT_EQ(entries.front().action, Action::edit) << c.name;
        EXPECT_EQ(entries.back().action, Action::remove) << c.name;
        EXPECT_TRUE(entries.back().destructive) << c.name;
        if (c.syncAction) EXPECT_EQ(entries[1].action, c.syncAction) << c.name;
    }
    // The help text shown for the mark.
    EXPECT_EQ(localOnlyHelp, "Stays on this computer");
}

}  // namespace
}  // namespace drovane
