/*
 * Checks the JSON helpers the model types share: timestamps kept as whole milliseconds, standard
 * Base64 for bytes, compact encoding with sorted keys, member lookup, a depth bound on decoding,
 * and wiping of string contents. Each test builds its own values and none depends on another's
 * state.
 */
#include <gtest/gtest.h>

#include <map>

#include "Model/JSONCoding.h"

using namespace drovane;
using JSON = JSONCoding::JSON;

// Seconds go in and whole milliseconds come out, with halves rounded away from zero. For example,
// 0.0625 s is 62.5 ms, which becomes 63, and -0.0625 becomes -63, while 1.2344 s is 1234.4 ms,
// which becomes 1234. Reading goes the other way, so 1500 ms gives 1.5 s.
TEST(JSONCoding, TimestampsAreWholeMillisecondsRoundedAwayFromZero) {
    EXPECT_EQ(JSONCoding::timestamp(0.0625), 63);
    EXPECT_EQ(JSONCoding::timestamp(-0.0625), -63);
    EXPECT_EQ(JSONCoding::timestamp(1.2344), 1234);
    EXPECT_DOUBLE_EQ(JSONCoding::toTimestamp(JSON(1500)), 1.5);
    EXPECT_DOUBLE_EQ(millisecondPrecision(0.0625), 0.063);
}

TEST(JSONCoding, RefusesTimestampsThatAreNotWholeMilliseconds) {
    // Every text is valid JSON, so only toTimestamp may throw: a fraction, a quoted number, a
    // boolean, null, and a value far beyond any 64-bit count of milliseconds.
    for (const char* text : {"1.5", "\"1500\"", "true", "null", "1e300"}) {
        auto value = JSONCoding::decode(asBytes(text));
        EXPECT_THROW(JSONCoding::toTimestamp(value), JSONCoding::Error) << text;
    }
    EXPECT_THROW(JSONCoding::timestamp(1e300), JSONCoding::Error);
}

TEST(JSONCoding, BytesAreStandardBase64) {
    Bytes data{0xfb, 0xff, 0x00, 0x3e};
    EXPECT_EQ(JSONCoding::bytes(data), "+/8APg==");
    EXPECT_EQ(JSONCoding::toBytes(JSON("+/8APg==")), data);
    // The URL-safe alphabet, a dropped padding character, characters outside the alphabet and an
    // embedded line break are each refused.
    for (const char* bad : {"-_8APg==", "+/8APg=", "not base64!", "+/8A\nPg=="})
        EXPECT_THROW(JSONCoding::toBytes(JSON(bad)), JSONCoding::Error) << bad;
    EXPECT_THROW(JSONCoding::toBytes(JSON(12)), JSONCoding::Error);
}

TEST(JSONCoding, EncodesCompactWithSortedKeysWhateverTheInsertionOrder) {
    JSON a, b;
    a["zeta"] = 1;
    a["alpha"] = {{"y", 2}, {"b", 3}};
    b["alpha"] = {{"b", 3}, {"y", 2}};
    b["zeta"] = 1;
    EXPECT_EQ(JSONCoding::encode(a), JSONCoding::encode(b));
    EXPECT_EQ(toString(JSONCoding::encode(a)), R"({"alpha":{"b":3,"y":2},"zeta":1})");
    EXPECT_EQ(toString(JSONCoding::encode(JSON("a/b"))), "\"a/b\"");
}

TEST(JSONCoding, RefusesInvalidJSONAndIgnoresUnknownMembers) {
    EXPECT_THROW(JSONCoding::decode(asBytes("{\"a\":")), JSONCoding::Error);
    auto value = JSONCoding::decode(asBytes(R"({"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","extra":[1]})"));
    EXPECT_EQ(JSONCoding::toUUID(JSONCoding::required(value, "id")).uuidString(),
              "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_THROW(JSONCoding::required(value, "missing"), JSONCoding::Error);
    EXPECT_EQ(JSONCoding::optional(value, "missing"), nullptr);
}

TEST(JSONCoding, RefusesNestingDeeperThanTheBound) {
    auto nested = [](size_t depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    const size_t bound = JSONCoding::maxNestingDepth;
    // Exactly `bound` levels of arrays decode, and the result is the outer array with its one
    // element.
    EXPECT_EQ(JSONCoding::decode(asBytes(nested(bound, '[', ']'))).size(), 1u);
    std::string objects;
    for (size_t i = 0; i < bound; ++i) objects += "{\"a\":";
    EXPECT_TRUE(JSONCoding::decode(asBytes(objects + "1" + std::string(bound, '}'))).is_object());

    // One level past the bound, a million levels, a bound's depth of objects with an array inside,
    // and an unbalanced two million levels must all end in JSONCoding::Error and not exhaust the
    // stack.
    for (const std::string& text : {nested(bound + 1, '[', ']'), nested(1'000'000, '[', ']'),
                                    objects + "[1]" + std::string(bound, '}'), "[" + nested(2'000'000, '[', ']')})
        EXPECT_THROW(JSONCoding::decode(asBytes(text)), JSONCoding::Error) << text.size();
}

TEST(JSONCoding, WipesStringsOfATreeDeeperThanAnyStack) {
    // A tree built in code is not bounded by the parser; the wipe must not recurse once per level.
    JSON root = JSON::array();
    JSON* innermost = &root;
    for (int level = 0; level < 200'000; ++level) {
        innermost->push_back(JSON::object());
        innermost = &innermost->back();
        (*innermost)["name"] = "secret";
        (*innermost)["next"] = JSON::array();
        innermost = &(*innermost)["next"];
    }
    innermost->push_back("deepest secret");
    JSONCoding::wipeStrings(root);
    // Wiping keeps each string's length and overwrites its characters with zero bytes, down to the
    // innermost string.
    EXPECT_EQ(root[0]["name"], std::string(6, '\0'));
    EXPECT_EQ(innermost->front(), std::string(14, '\0'));
}
