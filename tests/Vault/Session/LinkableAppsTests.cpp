#include <gtest/gtest.h>

#include "Session/LinkableApps.h"

namespace drovane {
namespace {

RunningApplication app(int64_t pid, std::string name, std::string id) {
    return {.processID = pid, .name = std::move(name), .desktopID = std::move(id), .iconName = {}, .window = 1};
}

TEST(LinkableApps, RunningAppsAreFilteredDeduplicatedAndSortedIgnoringCase) {
    std::vector<RunningApplication> running = {
        app(10, "zeta", "zeta.desktop"),
        app(11, "Alpha", "alpha-two.desktop"),
        app(12, "", "NoName"),                               // a window class without a name shows the class
        app(13, "alpha", "alpha-one.desktop"),               // equal ignoring case: keeps the desktop's order
        app(14, "Nameless id", ""),                          // nothing to store: never offered
        app(15, "Drovane", "com.qorvanti.drovane.desktop"),  // this program by its id
        app(99, "Drovane window", "drovane"),                // this program by its process
        app(16, "zeta", "zeta.desktop"),                     // a second process of one application
    };
    std::vector<LinkableApp> expected = {
        {"alpha-two.desktop", "Alpha"}, {"alpha-one.desktop", "alpha"}, {"NoName", "NoName"}, {"zeta.desktop", "zeta"}};
    EXPECT_EQ(LinkableApps::from(running, 99), expected);
}

TEST(LinkableApps, TheMenuOffersOnlyUnlinkedAppsAndNamesFallBackToTheId) {
    std::vector<LinkableApp> apps = {{"a.desktop", "A"}, {"b.desktop", "B"}};
    EXPECT_EQ(LinkableApps::offered(apps, {"b.desktop", "gone.desktop"}), (std::vector<LinkableApp>{apps[0]}));
    EXPECT_TRUE(LinkableApps::offered(apps, {"a.desktop", "b.desktop"}).empty());
    EXPECT_EQ(LinkableApps::name(apps, "b.desktop"), "B");
    EXPECT_EQ(LinkableApps::name(apps, "gone.desktop"), "gone.desktop");
}

}  // namespace
}  // namespace drovane
