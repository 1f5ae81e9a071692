// The texts of an item row: its second line, the date it shows and how long ago that was.

#include <gtest/gtest.h>

#include "Main/ItemRowText.h"
#include "Main/LocalOnlyMark.h"

namespace drovane {
namespace {

// A login overview with the given user name, addresses and category; everything else is fixed, so
// cases differ only in these.
ItemOverview withAccount(std::optional<std::string> username, std::vector<std::string> urls,
                         std::optional<UUID> category = std::nullopt) {
    return ItemOverview(UUID::random(), ItemType::login, "Account", std::move(username), std::move(urls), {}, {},
                        category, false, 1, 1);
}

TEST(ItemRowText, Subtitles) {
    struct Case {
        std::optional<std::string> username;
        std::vector<std::string> urls;
        QString expected;
    } cases[] = {
        {std::nullopt, {}, ""},
        {"octo", {}, "octo"},
        {std::nullopt, {"GitHub.com/login"}, "github.com"},
        {"octo", {"https://github.com", "gitlab.com"}, "octo \u00B7 github.com"},
        // The first address that yields a host, read as https when it has no scheme, in lower case.
        {"octo", {"https://", "Mail.Example.ORG/inbox"}, "octo \u00B7 mail.example.org"},
        // An empty user name leaves no separator behind.
        {"", {"example.org"}, "example.org"},
        {"", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemRowText::subtitle(withAccount(c.username, c.urls)), c.expected);
}

// The date shown is held to at most one second before now: half a second ago, now and an hour
// ahead all become now - 1, while now - 1 and older pass unchanged.
TEST(ItemRowText, TheDisplayDateIsNeverWithinTheLastSecond) {
    const Timestamp now = 1'800'000'000;
    struct Case {
        Timestamp updatedAt;
        Timestamp expected;
    } cases[] = {
        {now - 60, now - 60}, {now - 1, now - 1}, {now - 0.5, now - 1}, {now, now - 1}, {now + 3600, now - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemRowText::displayDate(c.updatedAt, now), c.expected);
}

TEST(ItemRowText, AgesAreNumericWithShortUnits) {
    const Timestamp now = 1'800'000'000;  // 2027-01-15 08:00 UTC
    const Timestamp minute = 60, hour = 3600, day = 86400;
    struct Case {
        Timestamp updatedAt;
        std::string expected;
    } cases[] = {
        {now + 5 * day, "1s ago"},  // another computer's clock ran ahead
        {now, "1s ago"},
        {now - 0.4, "1s ago"},
        {now - 42, "42s ago"},
        {now - 5 * minute, "5m ago"},
        {now - 3 * hour, "3h ago"},
        {now - day, "1d ago"},
        {now - 3 * day, "3d ago"},
        {now - 14 * day, "2w ago"},
        {now - 62 * day, "2mo ago"},
        {now - 400 * day, "1y ago"},
    };
    // Formatted for en_US in UTC: 14 days read as "2w", 62 days as "2mo", 400 days as "1y", and
    // any time at or after now as "1s"; the German locale gives a worded form instead.
    for (const Case& c : cases) EXPECT_EQ(ItemRowText::age(c.updatedAt, now, "en_US", "UTC").toStdString(), c.expected);
    EXPECT_EQ(ItemRowText::age(now - 3 * day, now, "de", "UTC"), "vor 3 Tagen");
}

// The mark needs both a sync method and an item left out: `keptHere` sits in an excluded category,
// `alwaysSynced` sits in the same category but an override set to true keeps it synced, `synced`
// is in a category that is not excluded, and with sync off nothing is marked.
TEST(ItemRowText, TheLocalOnlyMarkNeedsASyncMethodAndAnItemLeftOut) {
    const UUID excluded = UUID::random();
    SyncSelection selection;
    selection.excludedCategories.insert(excluded);
    ItemOverview keptHere = withAccount(std::nullopt, {}, excluded);
    ItemOverview alwaysSynced = withAccount(std::nullopt, {}, excluded);
    selection.itemOverrides[alwaysSynced.id()] = true;
    ItemOverview synced = withAccount(std::nullopt, {}, UUID::random());
    const RemoteConfig folder = RemoteConfig::folder("/tmp/remote");

    struct Case {
        const RemoteConfig& config;
        const ItemOverview& item;
        bool shown;
    } cases[] = {
        {folder, keptHere, true},
        {folder, alwaysSynced, false},
        {folder, synced, false},
        {RemoteConfig::off(), keptHere, false},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalOnlyMark::shown(c.config, selection, c.item), c.shown);
    // The mark's tooltip is a fixed text that is checked as well.
    EXPECT_EQ(LocalOnlyMark::toolTip, "Stays on this computer");
}

}  // namespace
}  // namespace drovane
