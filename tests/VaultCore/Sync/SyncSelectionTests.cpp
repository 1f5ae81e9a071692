/*
 * Tests SyncSelection, which decides which items sync, and SyncEverything. includes() looks at an
 * item's override first. After that, a category record is judged by whether its own id is
 * excluded, and any other item by whether its category is excluded or, if it has none, by
 * syncUncategorized. fingerprint() is GitBlob::sha of a canonical text, so the order of insertion
 * never changes it. toJSON writes every member in sorted order; fromJSON tolerates missing, null
 * and unknown members but throws JSONCoding::Error on wrong types or bad category ids.
 */
#include <gtest/gtest.h>

#include "Sync/GitBlob.h"
#include "Sync/SyncSelection.h"

using namespace drovane;

namespace {

// Fixed ids whose text the fingerprint and JSON tests below spell out. itemI contains letters,
// which shows the ids written in upper case.
const UUID categoryA = *UUID::parse("11111111-1111-4111-8111-111111111111");
const UUID categoryB = *UUID::parse("22222222-2222-4222-8222-222222222222");
const UUID itemI = *UUID::parse("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");

// Builds an overview in which only id, type and category vary. The other arguments are the same
// for every item, so only these three can change a result.
ItemOverview item(UUID id, std::optional<UUID> category, ItemType type = ItemType::login) {
    return ItemOverview(id, type, "title", std::nullopt, {}, {}, {}, category, false, 0, 0);
}

// Goes from text to JSON and then to a selection, so an error from either step reaches the caller
// as the exception.
SyncSelection decode(const char* text) { return SyncSelection::fromJSON(JSONCoding::decode(asBytes(text))); }

}  // namespace

// A selection with no exclusions and no overrides includes items and category records alike. Its
// canonical text is just "u1".
TEST(SyncSelection, DefaultIncludesEverything) {
    SyncSelection selection;
    EXPECT_TRUE(selection.isDefault());
    EXPECT_TRUE(selection.includes(item(itemI, std::nullopt)));
    EXPECT_TRUE(selection.includes(item(itemI, categoryA)));
    EXPECT_TRUE(selection.includes(item(categoryA, std::nullopt, ItemType::category)));
    EXPECT_EQ(selection.fingerprint(), GitBlob::sha(asBytes("u1")));
}

// Each case copies a base that excludes category A and drops uncategorised items, then may add an
// override for that one item. Wherever an override is set, it decides the result ahead of every
// other rule.
TEST(SyncSelection, RulesApplyInOrder) {
    SyncSelection selection;
    selection.excludedCategories = {categoryA};
    selection.syncUncategorized = false;
    const UUID other = UUID::random();
    struct Case {
        ItemOverview overview;
        std::optional<bool> override;
        bool included;
        const char* what;
    };
    const Case cases[] = {
        {item(other, std::nullopt), std::nullopt, false, "uncategorised, not synchronised"},
        {item(other, std::nullopt), true, true, "uncategorised with an override"},
        {item(other, categoryA), std::nullopt, false, "in an excluded category"},
        {item(other, categoryA), true, true, "in an excluded category with an override"},
        {item(other, categoryB), std::nullopt, true, "in an included category"},
        {item(other, categoryB), false, false, "in an included category, overridden"},
        {item(categoryA, std::nullopt, ItemType::category), std::nullopt, false, "an excluded category's record"},
        {item(categoryA, std::nullopt, ItemType::category), true, true, "an excluded category's record, overridden"},
        {item(categoryB, std::nullopt, ItemType::category), std::nullopt, true,
         "a category record ignores syncUncategorized"},
        {item(categoryB, categoryA, ItemType::category), std::nullopt, true,
         "a category record is judged by its own id"},
    };
    for (const auto& c : cases) {
        SyncSelection s = selection;
        // Copying the base for each case keeps one case's override out of the next.
        if (c.override) s.itemOverrides[c.overview.id()] = *c.override;
        EXPECT_EQ(s.includes(c.overview), c.included) << c.what;
    }
}

// Any override at all makes the selection non-default, even one that includes an item the defaults
// would include anyway.
TEST(SyncSelection, AnyOverrideMakesItNonDefault) {
    SyncSelection selection;
    selection.itemOverrides[itemI] = true;
    EXPECT_FALSE(selection.isDefault());
    EXPECT_TRUE(selection.includes(item(itemI, std::nullopt)));
}

// The canonical text lists the excluded category ids, then u0 or u1 for syncUncategorized, then
// id=0 or id=1 for each override, all joined by "|". In `two`, categoryB's override sorts before
// itemI's upper-case id, and A precedes B among the exclusions although B was inserted first.
TEST(SyncSelection, FingerprintHashesTheCanonicalText) {
    SyncSelection selection;
    selection.excludedCategories = {categoryA};
    selection.syncUncategorized = false;
    selection.itemOverrides[itemI] = false;
    EXPECT_EQ(selection.fingerprint(), GitBlob::sha(asBytes("11111111-1111-4111-8111-111111111111|u0|"
                                                            "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA=0")));

    SyncSelection two;
    two.excludedCategories = {categoryB, categoryA};
    two.itemOverrides[itemI] = true;
    two.itemOverrides[categoryB] = false;
    EXPECT_EQ(two.fingerprint(),
              GitBlob::sha(asBytes("11111111-1111-4111-8111-111111111111|22222222-2222-4222-8222-222222222222|u1|"
                                   "22222222-2222-4222-8222-222222222222=0|AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA=1")));
}

// Two selections built in opposite orders must agree on the fingerprint and on the JSON bytes.
// Flipping syncUncategorized or one override's value must change the fingerprint. SyncEverything's
// "all" must differ from the hash of a default selection.
TEST(SyncSelection, FingerprintFollowsEveryRuleChangeButNotInsertionOrder) {
    const UUID x = UUID::random(), y = UUID::random();
    SyncSelection a, b;
    a.excludedCategories.insert(x);
    a.excludedCategories.insert(y);
    a.itemOverrides[y] = true;
    a.itemOverrides[x] = false;
    b.itemOverrides[x] = false;
    b.itemOverrides[y] = true;
    b.excludedCategories.insert(y);
    b.excludedCategories.insert(x);
    EXPECT_EQ(a.fingerprint(), b.fingerprint());
    EXPECT_EQ(JSONCoding::encode(a.toJSON()), JSONCoding::encode(b.toJSON()));

    SyncSelection changed = a;
    changed.syncUncategorized = false;
    EXPECT_NE(changed.fingerprint(), a.fingerprint());
    changed = a;
    changed.itemOverrides[y] = false;
    EXPECT_NE(changed.fingerprint(), a.fingerprint());
    EXPECT_NE(SyncSelection().fingerprint(), SyncEverything().fingerprint());
}

// Keys come out in alphabetical order, categories sorted and override ids in upper case. An empty
// selection still writes all three members, and decoding the JSON gives back an equal selection.
TEST(SyncSelection, EncodesAllMembersSortedAndUpperCase) {
    SyncSelection selection;
    selection.excludedCategories = {categoryB, categoryA};
    selection.itemOverrides[itemI] = false;
    EXPECT_EQ(toString(JSONCoding::encode(selection.toJSON())),
              R"({"excludedCategories":["11111111-1111-4111-8111-111111111111","22222222-2222-4222-8222-222222222222"],)"
              R"("itemOverrides":{"AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA":false},"syncUncategorized":true})");
    EXPECT_EQ(toString(JSONCoding::encode(SyncSelection().toJSON())),
              R"({"excludedCategories":[],"itemOverrides":{},"syncUncategorized":true})");
    EXPECT_EQ(SyncSelection::fromJSON(selection.toJSON()), selection);
}

// An empty object, nulls and unknown keys all decode to the default, and a repeated category
// collapses into one. An override key that is no UUID is dropped whatever its value, while a
// lower-case key is accepted.
TEST(SyncSelection, DecodingIsLenientOnlyWhereItMayBe) {
    EXPECT_EQ(decode("{}"), SyncSelection());
    EXPECT_EQ(decode(R"({"excludedCategories":null,"syncUncategorized":null,"itemOverrides":null,"x":1})"),
              SyncSelection());

    SyncSelection expected;
    expected.excludedCategories = {categoryA};
    expected.itemOverrides[itemI] = true;
    EXPECT_EQ(decode(R"({"excludedCategories":["11111111-1111-4111-8111-111111111111",)"
                     R"("11111111-1111-4111-8111-111111111111"],)"
                     R"("itemOverrides":{"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa":true,"not-a-uuid":"whatever"}})"),
              expected);

    // Everything else throws: a bad category id, a string or a number where an id array belongs, a
    // non-bool syncUncategorized, an array for itemOverrides, a number as a valid id's override,
    // and a top level that is not an object.
    const char* bad[] = {
        R"({"excludedCategories":["not-a-uuid"]})",
        R"({"excludedCategories":"11111111-1111-4111-8111-111111111111"})",
        R"({"excludedCategories":[1]})",
        R"({"syncUncategorized":"yes"})",
        R"({"itemOverrides":[]})",
        R"({"itemOverrides":{"AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA":1}})",
        R"(true)",
    };
    for (const char* text : bad) EXPECT_THROW(decode(text), JSONCoding::Error) << text;
}

// SyncEverything includes every item and category record it is given, and its fingerprint is the
// literal "all", not a hash.
TEST(SyncEverything, IncludesEveryItemUnderTheFingerprintAll) {
    SyncEverything everything;
    EXPECT_TRUE(everything.includes(item(itemI, categoryA)));
    EXPECT_TRUE(everything.includes(item(categoryA, std::nullopt, ItemType::category)));
    EXPECT_EQ(everything.fingerprint(), "all");
}
