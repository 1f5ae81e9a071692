/*
 * Tests SidebarSelection equality and hashing: values are equal only when kind and payload match.
 * Tags compare case-sensitively, but two spellings that differ only in canonical form count as
 * equal and hash alike, so a hashed set finds either one.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Main/SidebarSelection.h"

using namespace drovane;

namespace {

// Two fixed UUIDs; dereferencing assumes parse succeeds on these literals.
const UUID firstCategory = *UUID::parse("11111111-1111-4111-8111-111111111111");
const UUID secondCategory = *UUID::parse("22222222-2222-4222-8222-222222222222");

// A named pair of selections with the expected result of comparing them.
struct EqualityCase {
    const char* name;
    SidebarSelection a;
    SidebarSelection b;
    bool equal;
};

TEST(SidebarSelection, EqualWhenSameKindAndPayload) {
    const std::vector<EqualityCase> cases = {
        {"plain kinds", SidebarSelection::all(), SidebarSelection::all(), true},
        {"different plain kinds", SidebarSelection::home(), SidebarSelection::recent(), false},
        {"same type", SidebarSelection::type(ItemType::sshKey), SidebarSelection::type(ItemType::sshKey), true},
        {"other type", SidebarSelection::type(ItemType::login), SidebarSelection::type(ItemType::apiKey), false},
        {"tag case matters", SidebarSelection::tag("Work"), SidebarSelection::tag("work"), false},
        {"tag canonical forms", SidebarSelection::tag("caf\xC3\xA9"), SidebarSelection::tag("cafe\xCC\x81"), true},
        {"same category", SidebarSelection::category(firstCategory), SidebarSelection::category(firstCategory), true},
        {"other category", SidebarSelection::category(firstCategory), SidebarSelection::category(secondCategory),
         false},
        {"type vs all", SidebarSelection::type(ItemType::login), SidebarSelection::all(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // The hash is checked only for equal pairs, since unequal selections may still share a
        // hash.
        if (c.equal) {
            EXPECT_EQ(c.a.hash(), c.b.hash()) << c.name;
        }
    }
}

TEST(SidebarSelection, FindsCanonicallyEqualTagInHashedSet) {
    // The set holds the other spelling; contains needs both the hash and equality to agree for the
    // lookup to succeed.
    std::unordered_set<SidebarSelection> selections{SidebarSelection::tag("cafe\xCC\x81"), SidebarSelection::home()};
    EXPECT_TRUE(selections.contains(SidebarSelection::tag("caf\xC3\xA9")));
    EXPECT_FALSE(selections.contains(SidebarSelection::all()));
}

}  // namespace
