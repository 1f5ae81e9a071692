/*
 * Checks the JSON export of a vault. The writer's output must match golden files and the dump of
 * the equivalent tree byte for byte. Per-item entries drop absent or empty values, a written
 * document decodes back to the same records, times are written as whole UTC seconds, and encoding
 * failures surface as exceptions. smallVault supplies three items: a full login, an item whose
 * category has no name, and a note with only an empty field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "Model/VaultExport.h"
#include "Support/FileContents.h"

using namespace drovane;

namespace {

// Only work has a name in categories, so unknown must resolve to no category at all.
const UUID work = *UUID::parse("6F1A2B3C-4D5E-4F60-8172-839405A6B7C8");
const UUID unknown = *UUID::parse("00000000-0000-4000-8000-000000000001");
const std::map<UUID, std::string> categories{{work, "Work"}};
constexpr Timestamp exportTime = 1740821400;  // 2025-03-01T09:30:00Z

using Pair = std::pair<ItemOverview, ItemDetails>;

// A small vault: a full login, an API key in an unknown category, a note whose only field is empty.
std::vector<Pair> smallVault() {
    // The timestamps include fractions and a negative value so whole-second flooring is exercised.
    // The strings include quotes, backslashes, a newline and non-ASCII text so escaping is
    // exercised.
    return {
        {ItemOverview(UUID::random(), ItemType::login, "Bank \"Main\"", "alice@example.com",
                      {"https://bank.example.com/login?next=/home", "bank.example.com"}, {"firefox-esr.desktop"},
                      {"finance", "caf\u00e9"}, work, true, 1700000000.999, 1735689599.5),
         ItemDetails({{"password", "p/w\\\"x\ny"}, {"totpSeed", ""}, {"notes", "   "}, {"custom", "\u2713"}},
                     {SecretRevision("password", "old", 1600000000)})},
        {ItemOverview(UUID::random(), ItemType::apiKey, "Deploy key", std::nullopt, {}, {}, {}, unknown, false, 0,
                      86400),
         ItemDetails({{"apiKey", "sk-123"}, {"endpoint", "https://api.example.com/v1/"}}, {})},
        {ItemOverview(UUID::random(), ItemType::secureNote, "Empty note", std::nullopt, {}, {}, {}, std::nullopt, false,
                      -1.5, 951782400),
         ItemDetails({{"notes", ""}}, {})},
    };
}

std::string golden(const char* name) {
    // Golden files are read from the source directory given at build time.
    return test::readText(std::string(DROVANE_TEST_SOURCE_DIR) + "/VaultCore/Export/" + name);
}

}  // namespace

TEST(VaultExport, SmallVaultEqualsTheGoldenFile) {
    std::string document = toString(VaultExport::json("Personal", smallVault(), categories, exportTime));
    EXPECT_EQ(document, golden("small-vault.json"));
}

TEST(VaultExport, NoItemsGiveAnEmptyItemsArray) {
    std::string document = toString(VaultExport::json("Personal", {}, categories, exportTime));
    EXPECT_EQ(document, golden("no-items.json"));
}

TEST(VaultExport, EntriesLeaveOutMissingNamesEmptyFieldsAndUnknownCategories) {
    auto items = smallVault();
    // The empty totpSeed is dropped but the whitespace-only notes stays, so only exactly empty
    // values count as empty; revisions do not appear among the fields.
    auto full = VaultExport::entry(items[0].first, items[0].second, categories);
    EXPECT_EQ(full.category, "Work");
    EXPECT_EQ(full.fields, (std::map<std::string, std::string>{
                               {"custom", "\u2713"}, {"notes", "   "}, {"password", "p/w\\\"x\ny"}}));
    auto apiKey = VaultExport::entry(items[1].first, items[1].second, categories);
    EXPECT_EQ(apiKey.category, std::nullopt);
    EXPECT_EQ(apiKey.username, std::nullopt);
    // Absent values are left out of the object rather than written as null, and the empty bundle
    // list is left out too.
    auto json = apiKey.toJSON();
    EXPECT_FALSE(json.contains("category"));
    EXPECT_FALSE(json.contains("username"));
    EXPECT_FALSE(json.contains("bundleIDs"));
    // A note whose only field is empty gives an empty fields object.
    EXPECT_TRUE(VaultExport::entry(items[2].first, items[2].second, categories).toJSON()["fields"].empty());
}

TEST(VaultExport, DocumentReadsBackToTheSameRecords) {
    auto items = smallVault();
    auto document = JSONCoding::decode(VaultExport::json("Personal", items, categories, exportTime));
    auto file = VaultExport::File::fromJSON(document);
    EXPECT_EQ(file.format, "drovane-export");
    EXPECT_EQ(file.version, 1);
    EXPECT_EQ(file.workspace, "Personal");
    EXPECT_EQ(file.exportedAt, exportTime);
    ASSERT_EQ(file.items.size(), 3u);
    auto expected = VaultExport::entry(items[1].first, items[1].second, categories);
    EXPECT_EQ(file.items[1], expected);
    // 1700000000.999 comes back as 1700000000: the value is floored, not rounded up.
    EXPECT_EQ(file.items[0].createdAt, 1700000000);  // written to the whole second

    // favorite is required, so decoding without it throws JSONCoding::Error.
    auto missing = document;
    missing["items"][0].erase("favorite");
    EXPECT_THROW(VaultExport::File::fromJSON(missing), JSONCoding::Error);
}

TEST(VaultExport, WritesTimesAsWholeSecondsInUTC) {
    struct Case {
        Timestamp time;
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, "1970-01-01T00:00:00Z"},
             {1740821400.75, "2025-03-01T09:30:00Z"},
             {951782400, "2000-02-29T00:00:00Z"},
             {-0.5, "1969-12-31T23:59:59Z"},
             {253402300799, "9999-12-31T23:59:59Z"},
             {-62135596800, "0001-01-01T00:00:00Z"},
         }) {
        // Each time must print as listed and parse back to its floor. For example, 1740821400.75
        // parses back as 1740821400, and -0.5 floors to -1, the last second before the epoch.
        EXPECT_EQ(VaultExport::iso8601(c.time), c.text);
        EXPECT_EQ(VaultExport::parseISO8601(c.text), std::floor(c.time)) << c.text;
    }
    // Refused inputs: empty text, a day past the end of its month, a space instead of T, hour 24,
    // a numeric offset instead of Z, and month 13.
    for (const char* refused : {"", "2025-02-30T00:00:00Z", "2025-03-01 09:30:00Z", "2025-03-01T24:00:00Z",
                                "2025-03-01T09:30:00+01:00", "2025-13-01T00:00:00Z"})
        EXPECT_FALSE(VaultExport::parseISO8601(refused)) << refused;
}

TEST(VaultExport, EncodingFailuresAreThrownNotFatal) {
    auto items = smallVault();
    // A lone 0xFF byte is not valid UTF-8, and the writer throws rather than aborting or writing
    // it out.
    items[0].first.title = "bad \xff byte";
    EXPECT_THROW(VaultExport::json("W", items, categories, exportTime), JSONCoding::Error);
    // NaN, and 1e300 (far beyond the largest time tested above), also throw.
    EXPECT_THROW(VaultExport::json("W", {}, categories, std::nan("")), JSONCoding::Error);
    EXPECT_THROW(VaultExport::json("W", {}, categories, 1e300), JSONCoding::Error);
}

TEST(VaultExport, DocumentIsTheTextOfItsTreeForEveryKindOfCharacter) {
    // The text is written directly, not dumped from a tree: it must match the tree's dump byte for byte.
    const std::vector<std::string> texts{
        "", "plain / solidus", "quote \" backslash \\", "\b\f\n\r\t", std::string("nul \0 end", 9),
        "\x01\x1f\x20\x7e\x7f", "caf\u00e9 \u2713 \U0001F600", "\xef\xbf\xbf nonchar", "[{\"a\": 1}, ]"};
    std::vector<Pair> items;
    // Each text fills every string slot of one item: title, username, first URL, tag, a field
    // value and a field name. When the text is empty, that field is named empty instead.
    for (const std::string& text : texts) {
        ItemOverview overview(UUID::random(), ItemType::login, text, text, {text, "x"}, {}, {text}, work, true, 0, 0);
        items.push_back({overview, ItemDetails({{"password", text}, {text.empty() ? "empty" : text, "v"}}, {})});
    }
    items.push_back(smallVault()[2]);

    VaultExport::File file;
    file.workspace = "W \"\u00e9\"\n";
    file.exportedAt = exportTime;
    for (const auto& [overview, details] : items) file.items.push_back(VaultExport::entry(overview, details, categories));
    // Strict error handling makes the dump throw on invalid UTF-8 instead of replacing it, and
    // ensure_ascii is off so non-ASCII text is written raw, as the writer must also do.
    const std::string tree = file.toJSON().dump(2, ' ', false, JSONCoding::JSON::error_handler_t::strict);
    EXPECT_EQ(toString(VaultExport::json(file.workspace, items, categories, exportTime)), tree);
}
