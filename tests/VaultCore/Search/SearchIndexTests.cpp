/*
 * Checks a search index built from item overviews against the scores and orders it gives for typed
 * text, an optional frontmost application bundle identifier and a result limit. Each case builds
 * an index from overviews made by local helpers and reads back either scored results from ranked
 * or bare overviews from query. One test pins the static whole-character subsequence check on its
 * own. The last test edits a live index through put and remove, then compares it with an index
 * rebuilt from the same edited list.
 */
#include <gtest/gtest.h>

#include "Search/SearchIndex.h"

using namespace drovane;

namespace {

// Test item whose fields follow the order of brace initialisation in the cases, so later fields
// can be left at their defaults; each item updated at time 1000 unless given.
struct Item {
    std::string title;
    std::optional<std::string> username = {};
    std::vector<std::string> urls = {};
    std::vector<std::string> tags = {};
    std::vector<std::string> bundleIDs = {};
    bool favorite = false;
    Timestamp updatedAt = 1000;
};

// Each call gets a new random identifier. Note that ItemOverview takes bundle identifiers before
// tags, the reverse of Item's field order.
ItemOverview overview(const Item& item) {
    return ItemOverview(UUID::random(), ItemType::login, item.title, item.username, item.urls, item.bundleIDs,
                        item.tags, std::nullopt, item.favorite, 0, item.updatedAt);
}

// Projects results to their titles so a whole ordering can be compared in one assertion.
std::vector<std::string> titles(const std::vector<ItemOverview>& items) {
    std::vector<std::string> result;
    for (const ItemOverview& item : items) result.push_back(item.title);
    return result;
}

// An empty optional: no frontmost application, so no item gets the application bonus.
const std::optional<std::string> noApp;

// An index of the one item scores `text` so, or drops the item when `score` is nullopt.
void expectScore(const Item& item, const char* text, const std::optional<std::string>& frontmost,
                 std::optional<int> score) {
    // A limit of 10 is far above one item, so an empty result means the item was dropped, not cut.
    SearchIndex index({overview(item)});
    auto results = index.ranked(text, frontmost, 10);
    std::string context = std::string("'") + text + "' on '" + item.title + "'";
    if (!score) {
        EXPECT_TRUE(results.empty()) << context;
        return;
    }
    // ASSERT stops this call before front() is read on an empty result.
    ASSERT_EQ(results.size(), 1u) << context;
    EXPECT_EQ(results.front().score, *score) << context;
}

}  // namespace

// Token scores add up. On "Bank login", "bank" scores 50 and "login" 45, giving 95, while "bank
// bank" gives 50 + 50 = 100. A token that meets no rule, as "zzz" does, drops the whole item.
TEST(SearchIndex, ScoresEachTokenByTheFirstRuleItMeets) {
    struct Case {
        Item item;
        const char* text;
        std::optional<std::string> frontmost;
        std::optional<int> score;  // nullopt: the item is dropped
    };
    const Item bank{"bank"};
    // Matching rules read this item's two URLs, its user name and its two tags; "/path" finds
    // nothing, because only hosts are searched.
    const Item site{"Work", "alice.smith", {"https://login.Example.com/path", "intranet"}, {"Finance", "home"}};
    // The next two items differ only in the favourite mark, which isolates its 5-point base score.
    const Item linked{"Slack", std::nullopt, {}, {}, {"com.tinyspeck.slackmacgap"}, false};
    const Item favourite{"Slack", std::nullopt, {}, {}, {"com.tinyspeck.slackmacgap"}, true};
    // The cases show the scale: title start 50, later title word 45, host or label start 40, user
    // name start 30, tag start 20, contents of host, user name or title 15, scattered title
    // letters 10. The exact frontmost bundle adds 100 and the favourite mark adds 5, so "sl"
    // scores 100 + 5 + 50 = 155. A bundle identifier that differs only in case gets no bonus.
    for (const Case& c : std::initializer_list<Case>{
             // title, title words
             {{"mail box"}, "Mail", noApp, 50},
             {{"mail box"}, "ma", noApp, 50},
             {{"mail box"}, "box", noApp, 45},
             {{"Bank login"}, "bank login", noApp, 95},
             {{"Bank login"}, "bank bank", noApp, 100},
             {{"Bank login"}, "bank zzz", noApp, std::nullopt},
             {{"Router (2FA) backup"}, "2f", noApp, 45},
             {{"Router (2FA) backup"}, "2fa)", noApp, 15},
             // hosts: the start of a host or of a label after a full stop, then anywhere in a host
             {site, "login", noApp, 40},
             {site, "exam", noApp, 40},
             {site, "com", noApp, 40},
             {site, "intra", noApp, 40},
             {site, "ampl", noApp, 15},
             {site, "/path", noApp, std::nullopt},
             // user name, tags, title contents, scattered title letters
             {site, "ALI", noApp, 30},
             {site, "smith", noApp, 15},
             {site, "fin", noApp, 20},
             {site, "ome", noApp, std::nullopt},
             {bank, "ank", noApp, 15},
             {bank, "bnk", noApp, 10},
             {bank, "knb", noApp, std::nullopt},
             // every character occurs somewhere in the item, yet only the rules decide
             {site, "wk", noApp, 10},
             {site, "wx", noApp, std::nullopt},
             // base scores: the frontmost application (exact) and the favourite mark
             {linked, "", "com.tinyspeck.slackmacgap", 100},
             {favourite, "", "com.tinyspeck.slackmacgap", 105},
             {favourite, "sl", "com.tinyspeck.slackmacgap", 155},
             {favourite, "", noApp, 5},
             {favourite, "", "com.other", 5},
             {linked, "sl", "com.Tinyspeck.SlackMacGap", 50},
             {linked, " \t\n ", noApp, 0},
             // Unicode: lower-casing, canonical equivalence, whole characters, Unicode blanks and word breaks
             {{"Caf\u00e9"}, "CAFE\u0301", noApp, 50},
             {{"cafe\u0301 noir"}, "\u00e9", noApp, 15},
             {{"cafe\u0301"}, "e", noApp, std::nullopt},
             {{"cafe\u0301"}, "cf", noApp, 10},
             {{"\u00dcberweisung\u2014Konto"}, "\u00fcber konto", noApp, 95},
             {{"\u0130stanbul"}, "\u0130ST", noApp, 50},
             {{"Bank login"}, "bank\u3000login", noApp, 95},
             {{"Bank login"}, "bank\u00a0login", noApp, 95},
         }) {
        // expectScore puts the quoted text and item title into every failure message, so a failing
        // row can be found.
        expectScore(c.item, c.text, c.frontmost, c.score);
    }
}

TEST(SearchIndex, MatchesWholeCharactersInEveryTextOfAnItem) {
    struct Case {
        Item item;
        const char* text;
        std::optional<int> score;
    };
    for (const Case& c : std::initializer_list<Case>{
             // a letter followed by a combining mark with no precomposed form is one character, not the letter
             {{"Note", "q\u0301uinn"}, "q", std::nullopt},
             {{"Note", "q\u0301uinn"}, "q\u0301", 30},
             {{"Note", "q\u0301uinn"}, "uinn", 15},
             // texts beyond ASCII beside ASCII ones in one item
             {{"Bank", std::nullopt, {}, {"Fin\u00e4nz"}}, "b", 50},
             {{"Bank", std::nullopt, {}, {"Fin\u00e4nz"}}, "FIN\u00c4", 20},
             {{"Bank", std::nullopt, {}, {"Fin\u00e4nz"}}, "fina", std::nullopt},
             {{"Shop", std::nullopt, {"https://caf\u00e9.example/"}}, "exa", 40},
             {{"Shop", std::nullopt, {"https://caf\u00e9.example/"}}, "e\u0301.ex", 15},
             {{"Shop", std::nullopt, {"https://cafe\u0301.example/"}}, "e", 40},
             // scattered characters, some of them beyond ASCII
             {{"\u00dcber Konto"}, "\u00fck", 10},
             {{"\u00dcber Konto"}, "uk", std::nullopt},
             {{"plain"}, "pl\u00e4", std::nullopt},
         }) {
        expectScore(c.item, c.text, noApp, c.score);
    }
}

// The expected order matches comparing stored titles as written: "Bank" sorts before "apple", and
// "Ápfel" comes after both. Favourite "mail" scores 5 and so leads despite being oldest. "zebra"
// is next, newest at 900.
TEST(SearchIndex, OrdersByScoreThenNewestThenStoredTitleThenIndexOrder) {
    SearchIndex index({
        overview({"apple", std::nullopt, {}, {}, {}, false, 500}),
        overview({"Bank", std::nullopt, {}, {}, {}, false, 500}),
        overview({"apple", "second", {}, {}, {}, false, 500}),
        overview({"zebra", std::nullopt, {}, {}, {}, false, 900}),
        overview({"Ápfel", std::nullopt, {}, {}, {}, false, 500}),
        overview({"mail", std::nullopt, {}, {}, {}, true, 100}),
    });
    // query returns the overviews alone; ranked, used elsewhere, returns each score with its item.
    auto results = index.query("", noApp, 100);
    ASSERT_EQ(titles(results), (std::vector<std::string>{"mail", "zebra", "Bank", "apple", "apple", "Ápfel"}));
    // The two "apple" items tie on score, time and title, so the one indexed first must come
    // first.
    EXPECT_FALSE(results[3].username);  // equal on every key: index order
    EXPECT_EQ(results[4].username, "second");
}

// With the application given, base scores are 105, 100, 5, 0 and 0; the two zero-scored items then
// order by time, 2 before 1.
TEST(SearchIndex, EmptyTextRanksByBaseScoreAndCutsToTheLimit) {
    const std::string app = "org.mozilla.firefox";
    SearchIndex index({
        overview({"plain old", std::nullopt, {}, {}, {}, false, 1}),
        overview({"favourite", std::nullopt, {}, {}, {}, true, 1}),
        overview({"linked", std::nullopt, {}, {}, {app}, false, 1}),
        overview({"plain new", std::nullopt, {}, {}, {}, false, 2}),
        overview({"linked favourite", std::nullopt, {}, {}, {app}, true, 1}),
    });
    EXPECT_EQ(titles(index.query("  ", app, 10)),
              (std::vector<std::string>{"linked favourite", "linked", "favourite", "plain new", "plain old"}));
    // With no application, "favourite" and "linked favourite" both score 5 at time 1 and order by
    // title. "plain new" then beats "linked" on time, 2 against 1.
    EXPECT_EQ(titles(index.query("", noApp, 3)),
              (std::vector<std::string>{"favourite", "linked favourite", "plain new"}));
    EXPECT_EQ(titles(index.query("", app, 1)), std::vector<std::string>{"linked favourite"});
    EXPECT_TRUE(index.query("", app, 0).empty());
    // A negative limit gives nothing, the same as zero.
    EXPECT_TRUE(index.query("", app, -1).empty());
    // A limit above the match count returns just the two "plain" items.
    EXPECT_EQ(index.query("plain", app, 500).size(), 2u);
    EXPECT_EQ(index.count(), 5u);
}

TEST(SearchIndex, EmptyIndexFindsNothing) {
    // A default-built index holds nothing and answers any text or application with nothing.
    SearchIndex index;
    EXPECT_EQ(index.count(), 0u);
    EXPECT_TRUE(index.query("", noApp, 8).empty());
    EXPECT_TRUE(index.query("bank", "com.apple.Safari", 8).empty());
}

TEST(SearchIndex, ReturnsTheStoredOverviewsUnchanged) {
    ItemOverview stored = overview({"Mixed Case", "Alice", {"https://Example.com"}, {"Tag"}, {"app"}, true, 5});
    SearchIndex index({stored});
    auto results = index.query("mixed", noApp, 8);
    ASSERT_EQ(results.size(), 1u);
    // Matching ignores case, yet the overview comes back with its case and every other field as
    // stored.
    EXPECT_EQ(results.front(), stored);
}

TEST(SearchIndex, SubsequenceTestIsGreedyOverWholeCharacters) {
    struct Case {
        const char* needle;
        const char* haystack;
        bool expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", "", true},
             {"", "abc", true},
             {"bnk", "bank", true},
             {"knb", "bank", false},
             {"aa", "a", false},
             {"ab", "aab", true},
             {"e\u0301", "caf\u00e9", true},
             {"e", "cafe\u0301", false},
         }) {
        EXPECT_EQ(SearchIndex::isSubsequence(c.needle, c.haystack), c.expected) << c.needle << " in " << c.haystack;
    }
}

// Edits put into an index answer every query as an index built afresh from the edited list does, including after
// enough edits to make the index drop the texts of the entries it replaced.
TEST(SearchIndex, ChangedEntryByEntryAnswersAsOneBuiltFromTheChangedList) {
    std::vector<ItemOverview> items;
    // Every fourth item is a favourite, and pairs share a time (1000 + i / 2), so tie-breaks
    // beyond score are exercised.
    for (int i = 0; i < 40; ++i)
        items.push_back(overview({"Item " + std::to_string(i), "user" + std::to_string(i % 7),
                                  {"https://site" + std::to_string(i % 5) + ".example.com"}, {"tag" + std::to_string(i % 3)},
                                  {}, i % 4 == 0, Timestamp(1000 + i / 2)}));
    SearchIndex index(items);
    const std::vector<const char*> queries = {"", "item", "item 1", "user3", "site2", "tag1", "ITM", "Ünïcode", "renamed x"};
    // Builds the fresh index from the current list on every check, then compares counts, and
    // scores and identifiers rank by rank for each query.
    auto expectSameAsFresh = [&](const std::string& step) {
        const SearchIndex fresh(items);
        ASSERT_EQ(index.count(), fresh.count()) << step;
        for (const char* text : queries) {
            const auto got = index.ranked(text, std::nullopt, 100);
            const auto want = fresh.ranked(text, std::nullopt, 100);
            ASSERT_EQ(got.size(), want.size()) << step << ": '" << text << "'";
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].score, want[i].score) << step << ": '" << text << "' #" << i;
                // Identifiers, not titles, are compared, because titles can repeat while each
                // random identifier is unique.
                EXPECT_EQ(got[i].item.id(), want[i].item.id()) << step << ": '" << text << "' #" << i;
            }
        }
    };
    // Many rounds of renames (with long titles, so the dropped texts soon outweigh the live ones), moves to the
    // front, removals and new items.
    for (int round = 0; round < 200; ++round) {
        // Steps through positions by 7 modulo the list size, so renames reach many entries rather
        // than one.
        const size_t at = size_t(round * 7) % items.size();
        ItemOverview changed = items[at];
        changed.title = "Renamed " + std::string(size_t(300 + round), char('a' + round % 26)) + " Ünïcode";
        changed.updatedAt = 5000 + round;
        items.erase(items.begin() + std::ptrdiff_t(at));
        items.insert(items.begin(), changed);
        // The second argument mirrors the list position, here the front where the renamed copy was
        // inserted.
        index.put(changed, 0);
        if (round % 5 == 0) {
            const UUID gone = items.back().id();
            items.pop_back();
            // The first remove of an identifier reports success; a second, for an entry no longer
            // present, must report false.
            EXPECT_TRUE(index.remove(gone));
            EXPECT_FALSE(index.remove(gone));
        }
        if (round % 3 == 0) {
            ItemOverview added = overview({"Added " + std::to_string(round), "new", {}, {}, {}, false, 1});
            items.push_back(added);
            // New items go at the list's end, so their position is the last index.
            index.put(added, items.size() - 1);
        }
        // Checks every 40 rounds and after the last round, once the replaced long titles have
        // piled up.
        if (round % 40 == 0 || round == 199) expectSameAsFresh("round " + std::to_string(round));
    }
}
