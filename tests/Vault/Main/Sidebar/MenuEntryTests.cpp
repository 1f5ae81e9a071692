/*
 * Checks the sidebar menu's fixed list of entries: there are ten, in a set order, and each has its
 * raw name, title, default icon and colour, and an optional item type. It also checks that lookups
 * by raw name and by type find the same entry, that the four vault views lead to their own
 * selections, and that unknown names and the category type have no entry.
 */
#include <gtest/gtest.h>

#include "Main/MenuEntry.h"

using namespace drovane;

// The table's order must match allCases(). The size is asserted first so that indexing both arrays
// by i stays in bounds.
TEST(MenuEntry, TenEntriesInOrderWithTitlesAndDefaultLooks) {
    struct Row {
        const char* rawValue;
        const char* title;
        const char* icon;
        const char* color;
        std::optional<ItemType> type;
    };
    const Row table[] = {
        {"home", "Overview", "drovane.overview", "grey", std::nullopt},
        {"all", "All items", "drovane.allItems", "blue", std::nullopt},
        {"favorites", "Favorites", "drovane.favorites", "orange", std::nullopt},
        {"recent", "Recent", "drovane.recent", "green", std::nullopt},
        {"login", "Login", "drovane.login", "blue", ItemType::login},
        {"apiKey", "API Key", "drovane.apiKey", "orange", ItemType::apiKey},
        {"dbCredential", "Database", "drovane.database", "green", ItemType::dbCredential},
        {"webhook", "Webhook", "drovane.webhook", "purple", ItemType::webhook},
        {"secureNote", "Secure Note", "drovane.note", "grey", ItemType::secureNote},
        {"sshKey", "SSH Key", "drovane.sshKey", "teal", ItemType::sshKey},
    };
    const auto& entries = MenuEntry::allCases();
    ASSERT_EQ(entries.size(), std::size(table));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Row& row = table[i];
        const MenuEntry entry = entries[i];
        EXPECT_EQ(entry.rawValue(), row.rawValue);
        // An entry's id is its raw value.
        EXPECT_EQ(entry.id(), row.rawValue);
        EXPECT_EQ(entry.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(entry.defaultLook(), (MenuLook{row.icon, row.color})) << row.rawValue;
        EXPECT_EQ(entry.itemType(), row.type) << row.rawValue;
        EXPECT_EQ(MenuEntry::fromRawValue(row.rawValue), entry);
        // For entries that stand for an item type, the title comes from the type's display name,
        // e.g. dbCredential gives "Database". The entry also leads to that type's selection.
        if (row.type) {
            EXPECT_EQ(MenuEntry::fromType(*row.type), entry);
            EXPECT_EQ(entry.title(), QString::fromStdString(row.type->displayName()));
            EXPECT_EQ(entry.target(), SidebarSelection::type(*row.type));
        }
    }
}

TEST(MenuEntry, VaultViewsTargetTheirSelections) {
    EXPECT_EQ(MenuEntry(MenuEntry::home).target(), SidebarSelection::home());
    EXPECT_EQ(MenuEntry(MenuEntry::all).target(), SidebarSelection::all());
    EXPECT_EQ(MenuEntry(MenuEntry::favorites).target(), SidebarSelection::favorites());
    EXPECT_EQ(MenuEntry(MenuEntry::recent).target(), SidebarSelection::recent());
}

TEST(MenuEntry, UnknownNamesAndTheCategoryKindHaveNoEntry) {
    // Lookup by raw name is exact and case-sensitive. Titles ("database", "note"), other
    // capitalisations, a trailing space and the empty string all give no entry.
    for (const char* text : {"Login", "LOGIN", "", "database", "note", "category", "login "})
        EXPECT_FALSE(MenuEntry::fromRawValue(text)) << text;
    // The category item type is the one type with no menu entry.
    EXPECT_FALSE(MenuEntry::fromType(ItemType::category));
}
