// What the collapsed menu's rail lists, with and without categories, and which item a selection highlights.

#include <gtest/gtest.h>

#include "Main/CollapsedMenuItems.h"

namespace drovane::CollapsedMenuItems {
namespace {

// The rail as text: item titles, "—" for a rule.
std::vector<QString> outline(const std::vector<Slot>& shown) {
    // Rule slots become an em dash; every other slot is dereferenced for its item's title, so a
    // slot that is not a rule must hold an item.
    std::vector<QString> titles;
    for (const Slot& slot : shown) titles.push_back(slot.isRule() ? QStringLiteral("\u2014") : slot.item->title);
    return titles;
}

// Listed in the order of ItemType::userTypes(), which the first test relies on when it pairs each
// kind's position with a type.
const std::vector<QString> kinds = {"Login", "API Key", "Database", "Webhook", "Secure Note", "SSH Key"};

TEST(CollapsedMenuItems, WithoutCategoriesOneRuleSeparatesViewsFromKinds) {
    std::vector<QString> expected = {"Overview", "All items", "Favorites", "Recent", "\u2014"};
    expected.insert(expected.end(), kinds.begin(), kinds.end());
    // With no categories the rail holds eleven slots: four views at 0 to 3, one rule at 4, and the
    // six kinds at 5 to 10.
    const std::vector<Slot> shown = rail({});
    EXPECT_EQ(outline(shown), expected);

    const SidebarSelection targets[] = {SidebarSelection::home(), SidebarSelection::all(),
                                        SidebarSelection::favorites(), SidebarSelection::recent()};
    // Each of the four views carries a menu entry as well as its target.
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(shown[index].item->target, targets[index]);
        EXPECT_TRUE(shown[index].item->entry.has_value());
    }
    for (size_t index = 0; index < kinds.size(); ++index) {
        // Kind slots start at 5, past the four views and the single rule.
        const Item& item = *shown[5 + index].item;
        const ItemType type = ItemType::userTypes()[index];
        EXPECT_EQ(item.target, SidebarSelection::type(type));
        EXPECT_EQ(item.entry, MenuEntry::fromType(type));
        EXPECT_TRUE(item.iconName.isEmpty()) << "a fixed entry's look comes from the look store";
    }
}

TEST(CollapsedMenuItems, CategoriesStandBetweenTwoRulesWithTheirOwnLooks) {
    const CategoryInfo work{UUID::random(), "Work", "briefcase", "orange"};
    const CategoryInfo home{UUID::random(), "home", "drovane.shield", "teal"};
    std::vector<QString> expected = {"Overview", "All items", "Favorites", "Recent",
                                     "\u2014",   "Work",      "home",      "\u2014"};
    expected.insert(expected.end(), kinds.begin(), kinds.end());
    // Categories keep the order they are passed in, so Work precedes home at slots 5 and 6, and a
    // second rule follows at 7.
    const std::vector<Slot> shown = rail({work, home});
    EXPECT_EQ(outline(shown), expected);
    // A category item has no menu entry and carries the category's own icon and colour, unlike the
    // fixed entries checked above.
    EXPECT_EQ(shown[5].item, (Item{SidebarSelection::category(work.id), "Work", std::nullopt, "briefcase", "orange"}));
    EXPECT_EQ(shown[6].item,
              (Item{SidebarSelection::category(home.id), "home", std::nullopt, "drovane.shield", "teal"}));
}

TEST(CollapsedMenuItems, OnlyTheEqualSelectionSelectsAnItem) {
    const UUID category = UUID::random();
    const struct {
        std::optional<SidebarSelection> selection;
        SidebarSelection target;
        bool selected;
    } cases[] = {
        {std::nullopt, SidebarSelection::home(), false},
        {SidebarSelection::home(), SidebarSelection::home(), true},
        {SidebarSelection::tag("work"), SidebarSelection::all(), false},
        {SidebarSelection::type(ItemType::sshKey), SidebarSelection::type(ItemType::sshKey), true},
        {SidebarSelection::type(ItemType::login), SidebarSelection::type(ItemType::sshKey), false},
        {SidebarSelection::category(category), SidebarSelection::category(category), true},
        {SidebarSelection::category(UUID::random()), SidebarSelection::category(category), false},
    };
    // A missing selection never selects, and a tag selection matches no item; otherwise the
    // selection must equal the target exactly, down to a category's id.
    for (const auto& c : cases) EXPECT_EQ(isSelected(c.selection, c.target), c.selected);
}

}  // namespace
}  // namespace drovane::CollapsedMenuItems
