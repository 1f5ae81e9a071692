/*
 * Tests SyncState, the record of a past sync. It holds an ETag and content sha for each path in
 * objects, numbers per key in synced and skipped, reasons in passedOver, the last generation, an
 * optional time and the selection fingerprint. isSame treats a remote object as unchanged when the
 * ETag itself equals the content's Git blob sha, or when a recorded opaque ETag and sha match for
 * that path. toJSON with JSONCoding::encode and the direct encoded() must give the same bytes,
 * with lastSyncAt written as whole milliseconds. differOnlyInLastSyncAt compares two such
 * encodings.
 */
#include <gtest/gtest.h>

#include "Sync/GitBlob.h"
#include "Sync/SyncState.h"

using namespace drovane;
using JSON = JSONCoding::JSON;

namespace {
// decode goes from text through JSON to a state; encode gives the canonical JSON text that the
// expectations below are written against.
SyncState decode(const char* text) { return SyncState::fromJSON(JSONCoding::decode(asBytes(text))); }
std::string encode(const SyncState& state) { return toString(JSONCoding::encode(state.toJSON())); }
}  // namespace

// With no record for the path, a match needs an ETag equal to the content's Git blob sha. Once the
// path is recorded, a missing ETag, a missing sha or both gives false.
TEST(SyncState, IsSameNeedsBothSidesAndMatchesBlobETagsWithoutMemory) {
    SyncState state;
    const std::string sha = GitBlob::sha(asBytes("item bytes"));
    EXPECT_TRUE(state.isSame("items/a.vitem", sha, sha));
    state.record("items/a.vitem", "\"e1\"", asBytes("item bytes"));
    EXPECT_FALSE(state.isSame("items/a.vitem", std::nullopt, sha));
    EXPECT_FALSE(state.isSame("items/a.vitem", std::string("\"e1\""), std::nullopt));
    EXPECT_FALSE(state.isSame("items/a.vitem", std::nullopt, std::nullopt));
}

// An opaque ETag counts only when the path, the tag and the sha all equal what record() stored.
// Recording the path again replaces its entry, leaving one object, so the old tag stops matching.
TEST(SyncState, RecordedOpaqueETagMatchesOnlyThatPathTagAndContent) {
    SyncState state;
    const std::string sha = GitBlob::sha(asBytes("v1"));
    state.record("items/a.vitem", "\"e1\"", asBytes("v1"));
    EXPECT_TRUE(state.isSame("items/a.vitem", std::string("\"e1\""), sha));
    EXPECT_FALSE(state.isSame("items/a.vitem", std::string("\"e2\""), sha));
    EXPECT_FALSE(state.isSame("items/a.vitem", std::string("\"e1\""), GitBlob::sha(asBytes("v2"))));
    EXPECT_FALSE(state.isSame("items/b.vitem", std::string("\"e1\""), sha));

    state.record("items/a.vitem", "\"e2\"", asBytes("v2"));
    EXPECT_EQ(state.objects.size(), 1u);
    EXPECT_FALSE(state.isSame("items/a.vitem", std::string("\"e1\""), sha));
    EXPECT_TRUE(state.isSame("items/a.vitem", std::string("\"e2\""), GitBlob::sha(asBytes("v2"))));
}

// baseVersion looks the id up under uuidString(), its upper-case form. A lower-case key is never
// found, and 0 comes back.
TEST(SyncState, BaseVersionLooksUpTheUpperCaseKey) {
    auto id = *UUID::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    SyncState state;
    state.synced["0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"] = 5;
    EXPECT_EQ(state.baseVersion(id), 0u);
    state.synced[id.uuidString()] = 9;
    EXPECT_EQ(state.baseVersion(id), 9u);
}

// Keys come out sorted, and an unset lastSyncAt is left out. A set time is written in whole
// milliseconds, 1700000000.1234 giving 1700000000123, and the 64-bit maximum survives in skipped.
// The decoded copy is compared against 1700000000.123 because anything below a millisecond is not
// written.
TEST(SyncState, EncodesEveryMemberButAnUnsetTime) {
    EXPECT_EQ(encode(SyncState()),
              R"({"filterFingerprint":"","lastGeneration":0,"objects":{},"skipped":{},"synced":{}})");
    SyncState state;
    state.lastGeneration = 12;
    state.synced["A"] = 3;
    state.skipped["B"] = 18446744073709551615ull;
    state.lastSyncAt = 1700000000.1234;
    state.record("manifest.vman", "\"x\"", asBytes("abc"));
    state.filterFingerprint = "all";
    EXPECT_EQ(encode(state),
              R"({"filterFingerprint":"all","lastGeneration":12,"lastSyncAt":1700000000123,)"
              R"("objects":{"manifest.vman":{"etag":"\"x\"","sha":"f2ba8f84ab5c1bce84a7b441cb1959cfc7093b7f"}},)"
              R"("skipped":{"B":18446744073709551615},"synced":{"A":3}})");
    SyncState back = SyncState::fromJSON(state.toJSON());
    state.lastSyncAt = 1700000000.123;
    EXPECT_EQ(back, state);
}

// encoded() must match encode() byte for byte for an empty state, and for one with the largest
// generation, escapes in the fingerprint, control and non-ASCII bytes in paths and tags, an empty
// tag and sha, and every passedOver reason. A negative time is checked the same way.
TEST(SyncState, DirectEncodingWritesTheBytesOfTheJSONEncoding) {
    SyncState full;
    full.lastGeneration = 18446744073709551615ull;
    full.lastSyncAt = 1700000000.5;
    full.filterFingerprint = "categories:\"a\\b\"\n\t";
    full.synced = {{"A", 1}, {"B", 0}, {"b", 2}};
    full.skipped = {{"C", 9}};
    full.record("items/a.vitem", "\"0x8D\"", asBytes("one"));
    full.record("items/\x01ctl.vitem", "W/\"caf\xC3\xA9\"", "sha");
    full.record("items/z\x7f.vitem", "", "");
    full.passedOver = {{"A", UnappliedItem::Reason::missing},
                       {"D", UnappliedItem::Reason::damaged},
                       {"E", UnappliedItem::Reason::older}};
    SyncState negativeTime;
    negativeTime.lastSyncAt = -12.25;
    for (const SyncState& state : {SyncState(), full, negativeTime})
        EXPECT_EQ(toString(state.encoded()), encode(state));

    // A tag that is not valid UTF-8 makes both encoders throw instead of writing it.
    SyncState notUTF8;
    notUTF8.record("items/x.vitem", "\"\xFF\"", asBytes("data"));
    EXPECT_ANY_THROW(notUTF8.encoded());
    EXPECT_ANY_THROW(encode(notUTF8));
}

// The items passed over are written only when there are any, so that the state of a vault that never had one reads as
// before; a reason a later program writes is passed over in turn, not taken for another.
TEST(SyncState, KeepsWhyItemsWerePassedOver) {
    SyncState state;
    state.passedOver = {{"A", UnappliedItem::Reason::damaged},
                        {"B", UnappliedItem::Reason::missing},
                        {"C", UnappliedItem::Reason::older}};
    EXPECT_EQ(encode(state), R"({"filterFingerprint":"","lastGeneration":0,"objects":{},)"
                             R"("passedOver":{"A":"damaged","B":"missing","C":"older"},"skipped":{},"synced":{}})");
    EXPECT_EQ(SyncState::fromJSON(state.toJSON()), state);
    EXPECT_EQ(decode(R"({"passedOver":{"A":"damaged","B":"cracked","C":"older"}})").passedOver,
              (std::map<std::string, UnappliedItem::Reason>{{"A", UnappliedItem::Reason::damaged},
                                                            {"C", UnappliedItem::Reason::older}}));
    // A null passedOver decodes to the empty map, so the result equals a default state.
    EXPECT_EQ(decode(R"({"passedOver":null})"), SyncState());
}

// Missing and null members keep their defaults, and unknown keys are ignored. lastSyncAt is read
// as milliseconds, so 1500 becomes 1.5.
TEST(SyncState, DecodingKeepsDefaultsForMissingOrNullMembers) {
    EXPECT_EQ(decode("{}"), SyncState());
    SyncState seven;
    seven.lastGeneration = 7;
    EXPECT_EQ(decode(R"({"lastGeneration":7,"unknown":[1,2]})"), seven);
    EXPECT_EQ(decode(R"({"lastSyncAt":null,"synced":null,"objects":null,"filterFingerprint":null})"), SyncState());
    EXPECT_EQ(decode(R"({"lastSyncAt":1500})").lastSyncAt, 1.5);
}

// Throws on a top level that is not an object, and on generations that are negative, text,
// fractional or 18446744073709551616 (one past the 64-bit maximum). Also throws on an object entry
// lacking etag or sha or holding a non-string, on a non-string fingerprint, and on passedOver
// given as an array or with a numeric reason.
TEST(SyncState, DecodingFailsOnAnyMalformedMember) {
    const char* bad[] = {
        R"([])",
        R"({"lastGeneration":-1})",
        R"({"lastGeneration":"7"})",
        R"({"lastGeneration":1.5})",
        R"({"lastGeneration":18446744073709551616})",
        R"({"synced":{"A":-3}})",
        R"({"synced":[]})",
        R"({"skipped":{"A":"1"}})",
        R"({"lastSyncAt":"yesterday"})",
        R"({"objects":{"p":{"etag":"e"}}})",
        R"({"objects":{"p":{"sha":"s"}}})",
        R"({"objects":{"p":{"etag":1,"sha":"s"}}})",
        R"({"objects":{"p":"e"}})",
        R"({"filterFingerprint":3})",
        R"({"passedOver":["A"]})",
        R"({"passedOver":{"A":1}})",
    };
    for (const char* text : bad) EXPECT_THROW(decode(text), JSONCoding::Error) << text;
}

// Unlike differOnlyInLastSyncAt below, equality counts lastSyncAt, and it counts the fingerprint
// as well.
TEST(SyncState, EqualityComparesEveryFieldIncludingTheTime) {
    SyncState a, b;
    b.lastSyncAt = 1.0;
    EXPECT_FALSE(a == b);
    a.lastSyncAt = 1.0;
    EXPECT_EQ(a, b);
    a.filterFingerprint = "x";
    EXPECT_FALSE(a == b);
}

// Only a change of "lastSyncAt" alone (set, moved or dropped) lets a save skip flushing the folder; anything else,
// including a path whose text looks like the member, counts as a change.
TEST(SyncState, TellsEncodingsThatDifferOnlyInLastSyncAt) {
    // The recorded path contains the member's own spelling, so the check has to set aside only the
    // real top-level member.
    SyncState base;
    base.lastGeneration = 4;
    base.synced["A"] = 2;
    base.record("items/\"lastSyncAt\":1.vitem", "\"e1\"", asBytes("v1"));
    struct Case {
        const char* name;
        std::function<void(SyncState&)> change;
        bool onlyTheTime;
    };
    const std::vector<Case> cases = {
        {"nothing", [](SyncState&) {}, true},
        {"time set", [](SyncState& s) { s.lastSyncAt = 1'700'000'000'000; }, true},
        {"generation", [](SyncState& s) { s.lastGeneration = 5; }, false},
        {"synced", [](SyncState& s) { s.synced["A"] = 3; }, false},
        {"object", [](SyncState& s) { s.record("items/b.vitem", "\"e2\"", asBytes("v2")); }, false},
        {"fingerprint", [](SyncState& s) { s.filterFingerprint = "f"; }, false},
        {"passed over", [](SyncState& s) { s.passedOver["C"] = UnappliedItem::Reason::missing; }, false},
        {"time and skipped",
         [](SyncState& s) {
             s.lastSyncAt = 5;
             s.skipped["B"] = 1;
         },
         false},
    };
    // Every case runs once with no earlier time and once with one. When an earlier time exists,
    // the cases that expect true get it moved by one, so "nothing" and "time set" then test a
    // moved time. "time and skipped" must still count as a change.
    for (const std::optional<Timestamp> before : {std::optional<Timestamp>(), std::optional<Timestamp>(1'600'000'000'000)}) {
        SyncState old = base;
        old.lastSyncAt = before;
        for (const Case& c : cases) {
            SyncState changed = old;
            c.change(changed);
            if (c.onlyTheTime && before) changed.lastSyncAt = before.value() + 1;
            EXPECT_EQ(SyncState::differOnlyInLastSyncAt(old.encoded(), changed.encoded()), c.onlyTheTime)
                << c.name << (before ? " (time before)" : " (no time before)");
        }
    }
}
