#pragma once
// Ranks items against typed text without decrypting anything: it reads only item overviews. Built once from a
// list of overviews (all lower-casing and word cutting happens then); each query is one scan of every entry and
// one sort of the survivors. An index is an immutable plain value: any thread may build or query its own copy.
//
// Texts are compared as user-perceived characters (grapheme clusters), case-insensitively through the Unicode
// lower-case mapping, with canonically equivalent sequences equal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/ItemOverview.h"
#include "Search/FoldedTexts.h"

namespace drovane {

class SearchIndex {
  public:
    // One entry per overview, in the given order. Never fails.
    explicit SearchIndex(const std::vector<ItemOverview>& overviews = {});

    size_t count() const { return entries_.size(); }
    // Overwrites every text the index holds (the items' overviews and their folded texts) with zeros and leaves
    // the index empty, so that nothing of the vault stays in memory when it is dropped (at lock).
    void wipe();

    // Makes `overview` the entry at `position` (clamped to count()) in place of any entry with its id, so that the
    // index answers as one built afresh from the changed list would. Costs about one item's texts, not the index's.
    void put(const ItemOverview& overview, size_t position);
    // Drops the entry with this id; false when there is none.
    bool remove(const UUID& id);

    // The overviews that match every white-space separated token of `text`, best first, at most `limit` of them
    // (a negative limit counts as 0). Text without tokens returns every item by its base score: 100 when it lists
    // `frontmostBundleID` (compared exactly), plus 5 for a favourite. Each token adds the points of the first rule
    // it meets: title begins with it 50, a title word does 45, a host or one of its dot-separated labels does 40,
    // the user name does 30, a tag does 20, title, user name or a host contains it 15, its characters occur in
    // order in the title 10; a token that meets none drops the item. Ties go to the newer `updatedAt`, then to
    // the stored title in code-point order, then to index order.
    std::vector<ItemOverview> query(std::string_view text, const std::optional<std::string>& frontmostBundleID,
                                    int64_t limit) const;

    // One result of a query with the score that placed it.
    struct Ranked {
        int score;
        ItemOverview item;
    };
    // What query() returns, with each item's score.
    std::vector<Ranked> ranked(std::string_view text, const std::optional<std::string>& frontmostBundleID,
                               int64_t limit) const;

    // True when the characters of `needle` occur in `haystack` in the same order, not necessarily adjacent. Greedy,
    // so one pass; the empty needle always does.
    static bool isSubsequence(std::string_view needle, std::string_view haystack);

  private:
    using Span = FoldedTexts::Span;
    // A run of spans in pieces_.
    struct Spans {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    // One white-space separated piece of the typed text.
    using Token = FoldedTexts::Needle;

    // The searchable texts of an item live folded in texts_; an entry keeps where.
    struct Entry {
        ItemOverview item;
        Span title;
        Span username;  // empty when the item has none
        Spans titleWords;
        Spans hosts;
        Spans tags;
        // Bit (b % 64) set for every byte b of the title, user name, hosts and tags; and for the bytes that begin a
        // text, word or host label. A token lacking one of its bytes in a text meets no rule on that text.
        uint64_t titleBytes, usernameBytes, hostBytes, tagBytes, firstBytes;
        bool singleByteCharacters;           // every character of its texts is one byte: no marks to read
        std::vector<std::string> bundleIDs;  // as stored, in NFC
        std::string sortTitle;               // the stored title in NFC when that differs from it: the last sort key
    };

    // An entry that met every token, with its score.
    struct Match {
        int score;
        uint32_t index;
        Timestamp updatedAt;  // here rather than read from the entry on every comparison of the sort
    };
    // The matches of a query, best first, cut to the limit.
    std::vector<Match> best(std::string_view text, const std::optional<std::string>& frontmostBundleID,
                            int64_t limit) const;
    // The points of the first rule the token meets, or nullopt when it meets none.
    std::optional<int> points(const Entry& entry, const Token& token) const;
    uint64_t bytesPresent(Spans spans) const;
    uint64_t firstBytesPresent(const Entry& entry) const;
    const std::string& sortTitle(const Entry& entry) const;

    // Folds the overview's texts into the stores and returns its entry (not yet in entries_).
    Entry makeEntry(const ItemOverview& overview);
    // Rebuilds the stores from the live entries alone.
    void compact();

    static constexpr size_t minimumStaleBytes = 64 * 1024;

    std::vector<Entry> entries_;
    size_t staleBytes_ = 0;  // text bytes in the stores that no entry uses any more
    FoldedTexts texts_;
    std::vector<Span> pieces_;  // title words, hosts and tags of every entry
};

}  // namespace drovane
