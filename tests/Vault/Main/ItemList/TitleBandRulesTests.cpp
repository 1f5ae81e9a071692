// The title band's menu toggle and New item menu.

#include <gtest/gtest.h>

#include "Main/TitleBandRules.h"

namespace drovane {
namespace {

TEST(TitleBandRules, TheFullMenuNeedsAWindowOf904Points) {
    EXPECT_FALSE(TitleBandRules::canExpand(720));
    EXPECT_FALSE(TitleBandRules::canExpand(903.9));
    EXPECT_TRUE(TitleBandRules::canExpand(904));
    EXPECT_TRUE(TitleBandRules::canExpand(1040));
}

TEST(TitleBandRules, MenuToggleLooks) {
    using Toggle = TitleBandRules::MenuToggle;
    const QString keys = "Meta+Ctrl+S";
    struct Case {
        bool canExpand, expanded;
        Toggle expected;
    } cases[] = {
        {false, true, {false, "Widen the window to open the full menu", false}},
        {false, false, {false, "Widen the window to open the full menu", false}},
        {true, true, {true, "Collapse the menu (Meta+Ctrl+S)", true}},
        {true, false, {false, "Expand the menu (Meta+Ctrl+S)", true}},
    };
    for (const Case& c : cases) EXPECT_EQ(TitleBandRules::menuToggle(c.canExpand, c.expanded, keys), c.expected);
    EXPECT_EQ(TitleBandRules::lockHelp("Ctrl+Shift+L"), "Lock the vault (Ctrl+Shift+L)");
}

TEST(TitleBandRules, TheNewMenuListsEveryKindThenCategory) {
    using Entry = TitleBandRules::NewEntry;
    const std::vector<Entry> expected{
        {ItemType::login, "Login"},     {ItemType::apiKey, "API Key"},         {ItemType::dbCredential, "Database"},
        {ItemType::webhook, "Webhook"}, {ItemType::secureNote, "Secure Note"}, {ItemType::sshKey, "SSH Key"},
        {std::nullopt, "Category"},
    };
    EXPECT_EQ(TitleBandRules::newEntries(), expected);
}

}  // namespace
}  // namespace drovane
