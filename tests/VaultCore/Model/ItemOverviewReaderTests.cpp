#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Model/ItemOverview.h"
#include "Model/ItemOverviewReader.h"
#include "Model/JSONCoding.h"

using namespace drovane;

namespace {

// What the tree-based decoding gives: the overview, or nullopt when it refuses the text.
std::optional<ItemOverview> throughTheTree(const std::string& text) {
    try {
        return ItemOverview::fromJSON(JSONCoding::decode(asBytes(text)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ItemOverview> throughTheReader(const std::string& text) {
    try {
        return ItemOverviewReader::read(asBytes(text));
    } catch (const JSONCoding::Error&) {
        return std::nullopt;
    }
}

// A stored overview with `members` in place of (or beside) its own; a member set to "" is left out.
std::string overviewText(std::initializer_list<std::pair<std::string, std::string>> members) {
    std::map<std::string, std::string> all{
        {"id", R"("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")"},
        {"type", R"("login")"},
        {"title", R"("Mail")"},
        {"username", R"("alice")"},
        {"urls", R"(["https://mail.example.com"])"},
        {"bundleIDs", R"([])"},
        {"tags", R"(["work","home"])"},
        {"categoryID", R"("A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F")"},
        {"favorite", "true"},
        {"createdAt", "1700000000000"},
        {"updatedAt", "1700000000123"},
    };
    for (const auto& [name, value] : members) all[name] = value;
    std::string text = "{";
    for (const auto& [name, value] : all)
        if (!value.empty()) text += (text.size() > 1 ? "," : "") + ("\"" + name + "\":" + value);
    return text + "}";
}

}  // namespace

TEST(ItemOverviewReader, AcceptsAndRefusesWhatTheTreeDoes) {
    const std::vector<std::string> texts = {
        overviewText({}),
        // optional members: absent or null
        overviewText({{"username", ""}, {"categoryID", ""}}),
        overviewText({{"username", "null"}, {"categoryID", "null"}}),
        overviewText({{"username", "5"}}),
        overviewText({{"categoryID", R"("not a uuid")"}}),
        // required members missing or of the wrong kind
        overviewText({{"id", ""}}),
        overviewText({{"id", R"("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")"}}),
        overviewText({{"type", R"("sshKey")"}}),
        overviewText({{"type", R"("unknownKind")"}}),
        overviewText({{"type", "3"}}),
        overviewText({{"title", R"("Caf\u00e9 \"quoted\"\n")"}}),
        overviewText({{"title", "null"}}),
        overviewText({{"urls", ""}}),
        overviewText({{"urls", R"("https://a.example")"}}),
        overviewText({{"urls", R"(["a", 1])"}}),
        overviewText({{"urls", R"(["a", ["b"]])"}}),
        overviewText({{"urls", R"(["a", {"b": "c"}])"}}),
        overviewText({{"tags", R"({"a": ["b"]})"}}),
        overviewText({{"bundleIDs", R"(["org.example.app"])"}}),
        overviewText({{"favorite", "1"}}),
        overviewText({{"favorite", "false"}}),
        // times: whole milliseconds within 64 signed bits, written as integers or as floating point
        overviewText({{"createdAt", "-1500"}}),
        overviewText({{"createdAt", "1.7e12"}}),
        overviewText({{"createdAt", "1700000000000.5"}}),
        overviewText({{"createdAt", "9223372036854775807"}}),
        overviewText({{"createdAt", "9223372036854775808"}}),
        overviewText({{"createdAt", "1e300"}}),
        overviewText({{"updatedAt", R"("1700000000123")"}}),
        // members it does not know, however nested, and members given twice
        overviewText({{"extra", R"({"id": "nested", "urls": [1, {"x": [true]}]})"}}),
        overviewText({{"extra", R"([[["deep"]]])"}}),
        // nesting up to the bound, with the overview's own object as the first level, and one past it
        overviewText({{"extra", std::string(JSONCoding::maxNestingDepth - 1, '[') +
                                    std::string(JSONCoding::maxNestingDepth - 1, ']')}}),
        overviewText({{"extra", std::string(JSONCoding::maxNestingDepth, '[') +
                                    std::string(JSONCoding::maxNestingDepth, ']')}}),
        R"({"title":"First","title":"Second","id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","type":"login",)"
        R"("urls":[],"bundleIDs":[],"tags":[],"favorite":true,"createdAt":1,"updatedAt":2})",
        R"({"title":"Kept","title":7,"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","type":"login",)"
        R"("urls":[],"bundleIDs":[],"tags":[],"favorite":true,"createdAt":1,"updatedAt":2})",
        R"({"urls":[1],"urls":["a"],"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","type":"login","title":"t",)"
        R"("bundleIDs":[],"tags":[],"favorite":true,"createdAt":1,"updatedAt":2})",
        // the plainest JSON and its edges: white space, escapes, number forms, bytes beyond ASCII
        " \t\r\n" + overviewText({}) + " \n",
        overviewText({{"title", R"("a\/b\\c\"d\b\f\n\r\te")"}}),
        overviewText({{"title", R"("\u0041\u00e9")"}}),
        overviewText({{"title", "\"caf\xc3\xa9\""}}),
        overviewText({{"title", "\"tab\there\""}}),
        overviewText({{"title", "\"del\x7f\""}}),
        overviewText({{"title", R"("bad \x escape")"}}),
        overviewText({{"createdAt", "-0"}}),
        overviewText({{"createdAt", "01"}}),
        overviewText({{"createdAt", "1700000000000.0"}}),
        overviewText({{"createdAt", "17E11"}}),
        overviewText({{"createdAt", "1234567890123456789"}}),
        overviewText({{"createdAt", "-"}}),
        overviewText({{"favorite", "tru"}}),
        overviewText({{"urls", R"(["a",])"}}),
        overviewText({{"urls", R"([ "a" , "b" ])"}}),
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",})",
        // no object, or no JSON
        "[" + overviewText({}) + "]",
        "\"text\"",
        "",
        overviewText({}) + " trailing",
        overviewText({}).substr(0, 40),
        R"({"title": "\ud800"})",
        "{\"title\": \"\xff\"}",
    };
    for (const std::string& text : texts) {
        std::optional<ItemOverview> expected = throughTheTree(text), read = throughTheReader(text);
        ASSERT_EQ(read.has_value(), expected.has_value()) << text;
        if (!expected) continue;
        EXPECT_EQ(*read, *expected) << text;
        EXPECT_EQ(read->title, expected->title) << text;  // the same bytes, not only the same characters
    }
    EXPECT_EQ(throughTheReader(texts[0])->tags, (std::vector<std::string>{"work", "home"}));
}
