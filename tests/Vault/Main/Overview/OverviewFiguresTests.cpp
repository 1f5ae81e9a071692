// The Overview page's figures: subtitle, summary cards, kind counts and the weekly activity.

#include <gtest/gtest.h>

#include "Main/OverviewFigures.h"
#include "Main/StaleItems.h"

namespace drovane {
namespace {

using namespace OverviewFigures;

// A fixed reference time, so that every age is computed from a known instant rather than the
// clock.
constexpr Timestamp now = 1'800'000'000;
constexpr Timestamp day = 86'400;

// Builds an item with a new random UUID, so items with the same title stay distinct. Only the
// title, type, favourite flag and updatedAt vary; all other fields are empty, nullopt or 0.
ItemOverview item(const std::string& title, Timestamp updatedAt, bool favorite = false,
                  ItemType type = ItemType::login) {
    return ItemOverview(UUID::random(), type, title, std::nullopt, {}, {}, {}, std::nullopt, favorite, 0, updatedAt);
}

// The subtitle puts the item count and the favourites count in one line, each singular only for 1.
// The card shows the plain count, captions the favourites, has no footer and leads to All items.
TEST(OverviewFigures, SubtitleAndItemsCard) {
    struct Case {
        int items, favorites;
        const char* subtitle;
        const char* caption;
    } cases[] = {
        {0, 0, "0 items \u00B7 0 favorites", "0 favorites"},
        {1, 1, "1 item \u00B7 1 favorite", "1 favorite"},
        {2, 1, "2 items \u00B7 1 favorite", "1 favorite"},
        {1234, 2, "1234 items \u00B7 2 favorites", "2 favorites"},  // no grouping separator
    };
    for (const auto& c : cases) {
        std::vector<ItemOverview> items;
        // The first c.favorites items are favourites. For {2, 1}, item 0 is a favourite and item 1
        // is not.
        for (int i = 0; i < c.items; ++i) items.push_back(item("i", now, i < c.favorites));
        EXPECT_EQ(subtitle(items), QString::fromUtf8(c.subtitle));
        const SummaryTexts card = itemsCard(items);
        EXPECT_EQ(card.value, QString::number(c.items));
        EXPECT_EQ(card.caption, c.caption);
        EXPECT_EQ(card.footer, std::nullopt);
        EXPECT_EQ(card.target, SidebarSelection::all());
    }
    // Items whose file cannot be read are the vault's too, as the export and Settings count them.
    const std::vector<ItemOverview> listed = {item("a", now, true), item("b", now)};
    // The second argument, the unreadable count, adds to the items but not to the favourites: 2
    // listed + 2 unreadable gives 4 items and 1 favorite.
    EXPECT_EQ(subtitle(listed, 2), QString::fromUtf8("4 items \u00B7 1 favorite"));
    EXPECT_EQ(subtitle({}, 1), QString::fromUtf8("1 item \u00B7 0 favorites"));
    EXPECT_EQ(itemsCard(listed, 2).value, "4");
}

TEST(OverviewFigures, RotateCard) {
    // One second past the stale age, so the item is stale. The "only fresh" case sits exactly at
    // the age and is still fresh.
    const Timestamp old = now - StaleItems::age - 1;
    struct Case {
        const char* name;
        std::vector<ItemOverview> items;
        QString value;
        QString footer;
        bool leads;
    } cases[] = {
        {"empty vault", {}, "0", "Everything is fresh", false},
        {"only fresh", {item("New", now - StaleItems::age)}, "0", "Everything is fresh", false},
        {"one stale", {item("Bank", old), item("New", now)}, "1", "Bank", true},
        {"three stale: the two oldest",
         {item("Mid", old - day), item("Newest", old), item("Oldest", old - 2 * day)},
         "3",
         "Oldest, Mid",
         true},
    };
    for (const auto& c : cases) {
        // The reference time is passed in, so the stale cut does not depend on the clock.
        const SummaryTexts card = rotateCard(c.items, now);
        EXPECT_EQ(card.value, c.value) << c.name;
        EXPECT_EQ(card.caption, "older than 180 days") << c.name;
        EXPECT_EQ(card.footer, c.footer) << c.name;
        // The card leads to a selection only when at least one item is stale.
        EXPECT_EQ(card.target.has_value(), c.leads) << c.name;
    }
}

// The value names the unlock method. The minutes appear unconverted, so 1440 stays "1440 min".
// Zero unreadable items reads "All items readable".
TEST(OverviewFigures, SecurityCard) {
    struct Case {
        bool touchID;
        int64_t minutes;
        size_t unreadable;
        SummaryTexts expected;
    } cases[] = {
        {false, 10, 0, {"Password", "Locks after 10 min", "All items readable", std::nullopt}},
        {true, 0, 1, {"Touch ID", "Locks after 0 min", "1 unreadable", std::nullopt}},
        {false, 1440, 3, {"Password", "Locks after 1440 min", "3 unreadable", std::nullopt}},
    };
    // The whole SummaryTexts is compared, so the target must also be nullopt.
    for (const auto& c : cases) EXPECT_EQ(securityCard(c.touchID, c.minutes, c.unreadable), c.expected);
}

// countOf gives 0 for a type with no items. itemsWord is singular only for 1, and the help text
// uses the type's display name.
TEST(OverviewFigures, KindCountsAndHelp) {
    const std::vector<ItemOverview> items = {item("a", now, false, ItemType::login),
                                             item("b", now, false, ItemType::sshKey),
                                             item("c", now, false, ItemType::login)};
    EXPECT_EQ(countOf(items, ItemType::login), 2u);
    EXPECT_EQ(countOf(items, ItemType::sshKey), 1u);
    EXPECT_EQ(countOf(items, ItemType::webhook), 0u);
    EXPECT_EQ(itemsWord(0), "items");
    EXPECT_EQ(itemsWord(1), "item");
    EXPECT_EQ(itemsWord(2), "items");
    EXPECT_EQ(typeCardHelp(ItemType::login), "Show Login items");
    EXPECT_EQ(typeCardHelp(ItemType::dbCredential), "Show Database items");
}

TEST(OverviewFigures, WeeklyCountsBackFromNow) {
    constexpr Timestamp week = weekSeconds;
    struct Case {
        const char* name;
        Timestamp age;             // now - updatedAt
        std::optional<int> index;  // the column it lands in
    } cases[] = {
        {"just now", 0, 15},
        {"six days ago", 6 * day, 15},
        {"exactly a week ago", week, 14},
        {"15 weeks and 6 days ago", 15 * week + 6 * day, 0},
        {"16 weeks ago", 16 * week, std::nullopt},
        {"a day in the future", -day, 15},
        {"just under a week in the future", -(week - 1), 15},
        {"a week in the future", -week, std::nullopt},
    };
    // Each case has one item. Column 15 is the current week: age 0 up to week-1 lands there, age
    // week lands in 14, and 16 weeks or more is dropped. An item dated less than a week ahead is
    // counted in the current week; a whole week ahead is dropped.
    for (const auto& c : cases) {
        std::vector<int> expected(16, 0);
        if (c.index) expected[size_t(*c.index)] = 1;
        EXPECT_EQ(weekly({item("x", now - c.age)}, now), expected) << c.name;
    }
    // now and now-day both land in column 15, which gives 2. 2 weeks + 1 day lands in 15 - 2 = 13.
    std::vector<int> expected(16, 0);
    expected[15] = 2;
    expected[13] = 1;
    EXPECT_EQ(weekly({item("a", now), item("b", now - day), item("c", now - 2 * week - day)}, now), expected);
    // No items still gives all 16 columns, at zero.
    EXPECT_EQ(weekly({}, now), std::vector<int>(16, 0));
}

}  // namespace
}  // namespace drovane
