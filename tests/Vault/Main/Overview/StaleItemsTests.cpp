// The items due for rotation and the `stale` selection the Rotate soon card leads to.

#include <gtest/gtest.h>

#include "Main/OverviewFigures.h"
#include "Main/SidebarSelection.h"
#include "Main/StaleItems.h"

namespace drovane {
namespace {

constexpr Timestamp now = 1'800'000'000;

ItemOverview item(const std::string& title, Timestamp updatedAt) {
    return ItemOverview(UUID::random(), ItemType::login, title, std::nullopt, {}, {}, {}, std::nullopt, false, 0,
                        updatedAt);
}

std::vector<std::string> titles(const std::vector<const ItemOverview*>& items) {
    std::vector<std::string> result;
    for (const ItemOverview* i : items) result.push_back(i->title);
    return result;
}

TEST(StaleItems, StrictlyOlderThanOneHundredEightyDays) {
    struct Case {
        Timestamp age;
        bool stale;
    } cases[] = {
        {0, false},
        {StaleItems::age - 1, false},
        {StaleItems::age, false},  // exactly 180 days to the second
        {StaleItems::age + 0.001, true},
        {StaleItems::age + 1, true},
        {-86'400, false},  // updated in the future
    };
    for (const auto& c : cases) EXPECT_EQ(StaleItems::isStale(item("x", now - c.age), now), c.stale) << c.age;
}

TEST(StaleItems, OldestFirstAndEqualTimesKeepTheirOrder) {
    const Timestamp old = now - StaleItems::age - 10;
    const std::vector<ItemOverview> items = {item("fresh", now), item("b", old), item("oldest", old - 100),
                                             item("c", old), item("a", old - 50)};
    EXPECT_EQ(titles(StaleItems::of(items, now)), (std::vector<std::string>{"oldest", "a", "b", "c"}));
}

// The summary the card and the bridge read is the head of the full list, ties included, for any number asked.
TEST(StaleItems, SummaryIsTheCountAndTheHeadOfTheList) {
    const Timestamp old = now - StaleItems::age - 10;
    std::vector<ItemOverview> items;
    // Times repeat so that ties fall across the cut.
    for (int i = 0; i < 40; ++i) items.push_back(item("i" + std::to_string(i), i % 3 == 0 ? now : old - (i * 7) % 5));
    const std::vector<std::string> list = titles(StaleItems::of(items, now));
    for (size_t count : {0u, 1u, 2u, 3u, 5u, 26u, 27u, 100u}) {
        const StaleItems::Summary summary = StaleItems::summary(items, now, count);
        EXPECT_EQ(summary.total, list.size());
        std::vector<std::string> head;
        for (const ItemOverview* stale : summary.oldest) head.push_back(stale->title);
        EXPECT_EQ(head, std::vector<std::string>(list.begin(), list.begin() + std::min(count, list.size())))
            << count;
    }
    EXPECT_EQ(StaleItems::summary({item("fresh", now)}, now, 2).total, 0u);
}

// The card's count, its footer and the list it leads to are one and the same set.
TEST(StaleItems, RotateCardCountsAndLeadsToExactlyTheStaleList) {
    const Timestamp old = now - StaleItems::age - 1;
    std::vector<ItemOverview> items;
    for (int i = 0; i < 25; ++i) items.push_back(item("old " + std::to_string(i), old - i));
    for (int i = 0; i < 30; ++i) items.push_back(item("new " + std::to_string(i), now - i));

    const auto card = OverviewFigures::rotateCard(items, now);
    ASSERT_TRUE(card.target);
    EXPECT_EQ(*card.target, SidebarSelection::stale());
    EXPECT_NE(*card.target, SidebarSelection::recent());
    const auto list = StaleItems::of(items, now);
    EXPECT_EQ(card.value, QString::number(list.size()));
    EXPECT_EQ(list.size(), 25u);  // more than the Recent list's 20, and none of the newest
    EXPECT_EQ(card.footer, QString::fromStdString(list[0]->title + ", " + list[1]->title));
    EXPECT_EQ(list[0]->title, "old 24");
}

TEST(StaleItems, StaleSelectionIsItsOwnKind) {
    EXPECT_EQ(SidebarSelection::stale(), SidebarSelection::stale());
    EXPECT_EQ(SidebarSelection::stale().hash(), SidebarSelection::stale().hash());
    for (const auto& other :
         {SidebarSelection::home(), SidebarSelection::all(), SidebarSelection::recent(), SidebarSelection::favorites()})
        EXPECT_FALSE(SidebarSelection::stale() == other);
}

}  // namespace
}  // namespace drovane
