#include "Search/SearchIndex.h"

#include <algorithm>

#include "Model/CanonicalText.h"
#include "Unicode.h"

namespace drovane {

namespace {

using Characters = SearchIndex::Characters;

Characters characters(std::string_view text) {
    return Unicode::graphemes(CanonicalText::normalized(CanonicalText::lowercased(text)));
}

// A cluster counts as its first code point, as a reader sees a base letter with its marks.
char32_t leadingCodePoint(const std::string& cluster) {
    std::u32string points = Unicode::codePoints(cluster);
    return points.empty() ? U'\0' : points.front();
}

// The non-empty runs of characters between the separators.
std::vector<Characters> split(const Characters& text, bool (*isSeparator)(char32_t)) {
    std::vector<Characters> pieces;
    Characters piece;
    for (const std::string& cluster : text) {
        if (isSeparator(leadingCodePoint(cluster))) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(cluster);
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

bool isWordSeparator(char32_t c) { return !Unicode::isLetterOrNumber(c); }

bool beginsWith(const Characters& text, const Characters& prefix) {
    return prefix.size() <= text.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

bool contains(const Characters& text, const Characters& part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end()) != text.end();
}

// The host holds a full stop immediately followed by the token: the token begins one of its later labels.
bool containsAfterFullStop(const Characters& host, const Characters& token) {
    for (size_t i = 0; i + token.size() < host.size(); ++i)
        if (host[i] == "." && std::equal(token.begin(), token.end(), host.begin() + static_cast<ptrdiff_t>(i) + 1))
            return true;
    return false;
}

bool occursInOrder(const Characters& needle, const Characters& haystack) {
    size_t wanted = 0;
    for (const std::string& cluster : haystack) {
        if (wanted == needle.size()) break;
        if (cluster == needle[wanted]) ++wanted;
    }
    return wanted == needle.size();
}

bool anyBeginsWith(const std::vector<Characters>& texts, const Characters& token) {
    return std::any_of(texts.begin(), texts.end(), [&](const Characters& text) { return beginsWith(text, token); });
}

}  // namespace

SearchIndex::SearchIndex(const std::vector<ItemOverview>& overviews) {
    entries_.reserve(overviews.size());
    for (const ItemOverview& overview : overviews) {
        Entry entry{overview, characters(overview.title), {}, {}, {}, {}, {}, CanonicalText::normalized(overview.title),
                    {}};
        entry.titleWords = split(entry.title, isWordSeparator);
        for (const std::string& host : overview.hosts()) entry.hosts.push_back(characters(host));
        if (overview.username) entry.username = characters(*overview.username);
        for (const std::string& tag : overview.tags) entry.tags.push_back(characters(tag));
        for (const std::string& bundleID : overview.bundleIDs)
            entry.bundleIDs.push_back(CanonicalText::normalized(bundleID));
        auto add = [&](const Characters& text) {
            for (const std::string& cluster : text) entry.searchable += cluster;
            entry.searchable += '\n';
        };
        add(entry.title);
        add(entry.username);
        for (const Characters& host : entry.hosts) add(host);
        for (const Characters& tag : entry.tags) add(tag);
        entries_.push_back(std::move(entry));
    }
}

std::optional<int> SearchIndex::points(const Entry& entry, const Characters& token) {
    for (const std::string& cluster : token)
        if (entry.searchable.find(cluster) == std::string::npos) return std::nullopt;
    if (beginsWith(entry.title, token)) return 50;
    if (anyBeginsWith(entry.titleWords, token)) return 45;
    for (const Characters& host : entry.hosts)
        if (beginsWith(host, token) || containsAfterFullStop(host, token)) return 40;
    if (beginsWith(entry.username, token)) return 30;
    if (anyBeginsWith(entry.tags, token)) return 20;
    if (contains(entry.title, token)) return 15;
    if (contains(entry.username, token)) return 15;
    for (const Characters& host : entry.hosts)
        if (contains(host, token)) return 15;
    if (occursInOrder(token, entry.title)) return 10;
    return std::nullopt;
}

std::vector<ItemOverview> SearchIndex::query(std::string_view text, const std::optional<std::string>& frontmostBundleID,
                                             int64_t limit) const {
    std::vector<ItemOverview> items;
    for (Ranked& result : ranked(text, frontmostBundleID, limit)) items.push_back(std::move(result.item));
    return items;
}

std::vector<SearchIndex::Ranked> SearchIndex::ranked(std::string_view text,
                                                     const std::optional<std::string>& frontmostBundleID,
                                                     int64_t limit) const {
    const std::vector<Characters> tokens = split(characters(text), Unicode::isWhiteSpace);
    const std::optional<std::string> frontmost =
        frontmostBundleID ? std::optional(CanonicalText::normalized(*frontmostBundleID)) : std::nullopt;

    struct Match {
        int score;
        const Entry* entry;
    };
    std::vector<Match> matches;
    for (const Entry& entry : entries_) {
        int score = 0;
        if (frontmost && std::find(entry.bundleIDs.begin(), entry.bundleIDs.end(), *frontmost) != entry.bundleIDs.end())
            score = 100;
        if (entry.item.favorite) score += 5;
        bool matched = true;
        for (const Characters& token : tokens) {
            auto tokenPoints = points(entry, token);
            if (!tokenPoints) {
                matched = false;
                break;
            }
            score += *tokenPoints;
        }
        if (matched) matches.push_back({score, &entry});
    }

    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.entry->item.updatedAt != b.entry->item.updatedAt)
            return a.entry->item.updatedAt > b.entry->item.updatedAt;
        // UTF-8 byte order is code-point order.
        return a.entry->sortTitle < b.entry->sortTitle;
    });

    std::vector<Ranked> result;
    size_t kept = std::min(matches.size(), static_cast<size_t>(std::max<int64_t>(limit, 0)));
    result.reserve(kept);
    for (size_t i = 0; i < kept; ++i) result.push_back({matches[i].score, matches[i].entry->item});
    return result;
}

bool SearchIndex::isSubsequence(std::string_view needle, std::string_view haystack) {
    return occursInOrder(Unicode::graphemes(CanonicalText::normalized(needle)),
                         Unicode::graphemes(CanonicalText::normalized(haystack)));
}

}  // namespace drovane
