/*
 * Builds and queries a ranked search over item overviews. The constructor sizes the folded-text
 * store from the raw text sizes, then makeEntry folds each overview's title, user name, hosts and
 * tags into texts_, keeping spans and byte masks per entry; title words, hosts and tags of every
 * entry share pieces_ as runs. Every query goes through best(), which folds the typed text into a
 * store of its own, cuts it into tokens at white space and adds up points() per token for each
 * entry. put and remove edit entries_ in place and let dead text pile up in texts_ until remove
 * calls compact, which rebuilds from the surviving items.
 */
#include "Search/SearchIndex.h"

#include <algorithm>

#include "Bytes.h"
#include "Model/CanonicalText.h"
#include "Unicode.h"

namespace drovane {

namespace {

// ASCII takes the quick path: anything but a-z, A-Z and 0-9 cuts title words, so "my-bank.com"
// yields "my", "bank" and "com".
bool isWordSeparator(char32_t c) {
    if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    return !Unicode::isLetterOrNumber(c);
}

}  // namespace

SearchIndex::SearchIndex(const std::vector<ItemOverview>& overviews) {
    entries_.reserve(overviews.size());
    size_t textBytes = 0;
    for (const ItemOverview& overview : overviews) {
        // An estimate from the raw bytes: folding can change lengths, hosts are reckoned from the
        // URLs, and title words add nothing because they are spans into the title.
        textBytes += overview.title.size() + (overview.username ? overview.username->size() : 0);
        for (const std::string& url : overview.urls) textBytes += url.size();
        for (const std::string& tag : overview.tags) textBytes += tag.size();
    }
    texts_.reserve(textBytes);

    // makeEntry appends to texts_ and pieces_, so entries keep the order of `overviews`.
    for (const ItemOverview& overview : overviews) entries_.push_back(makeEntry(overview));
    texts_.shrinkToFit();
    pieces_.shrink_to_fit();
}

SearchIndex::Entry SearchIndex::makeEntry(const ItemOverview& overview) {
    // The counter before this item's texts; comparing it with the counter afterwards sets
    // singleByteCharacters.
    const size_t multiByteBefore = texts_.multiByteCharacters();
    Entry entry{overview, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, true, {}, {}};
    entry.title = texts_.append(overview.title);
    // Without a user name, an empty span just past the title makes bytes() an empty view, so the
    // later code needs no special case.
    entry.username =
        overview.username ? texts_.append(*overview.username) : Span{entry.title.offset + entry.title.length, 0};
    auto addPieces = [&](const std::vector<Span>& spans) {
        // The run's start is taken before the insert, so it indexes the first span just added.
        Spans run{static_cast<uint32_t>(pieces_.size()), static_cast<uint32_t>(spans.size())};
        pieces_.insert(pieces_.end(), spans.begin(), spans.end());
        return run;
    };
    entry.titleWords = addPieces(texts_.split(entry.title, isWordSeparator));
    std::vector<Span> spans;
    // Each host and tag gets a text of its own, so beginsWith tests it from its first character.
    for (const std::string& host : overview.hosts()) spans.push_back(texts_.append(host));
    entry.hosts = addPieces(spans);
    spans.clear();
    for (const std::string& tag : overview.tags) spans.push_back(texts_.append(tag));
    entry.tags = addPieces(spans);

    entry.titleBytes = FoldedTexts::bytesPresent(texts_.bytes(entry.title));
    entry.usernameBytes = FoldedTexts::bytesPresent(texts_.bytes(entry.username));
    entry.hostBytes = bytesPresent(entry.hosts);
    entry.tagBytes = bytesPresent(entry.tags);
    // Reads the spans set above, so it must come after them.
    entry.firstBytes = firstBytesPresent(entry);
    entry.singleByteCharacters = texts_.multiByteCharacters() == multiByteBefore;
    for (const std::string& bundleID : overview.bundleIDs)
        entry.bundleIDs.push_back(CanonicalText::normalized(bundleID));
    // sortTitle stays empty when NFC leaves the title unchanged; sortTitle() then reads
    // item.title, sparing a copy in the common case.
    if (std::string title = CanonicalText::normalized(overview.title); title != overview.title)
        entry.sortTitle = std::move(title);
    return entry;
}

void SearchIndex::put(const ItemOverview& overview, size_t position) {
    // Removing first keeps one entry per id, and the clamp then counts positions in the list
    // without the old entry; remove may compact, which keeps entry order.
    remove(overview.id());
    position = std::min(position, entries_.size());
    entries_.insert(entries_.begin() + std::ptrdiff_t(position), makeEntry(overview));
}

bool SearchIndex::remove(const UUID& id) {
    auto found = std::ranges::find_if(entries_, [&id](const Entry& entry) { return entry.item.id() == id; });
    if (found == entries_.end()) return false;
    // Title words lie inside the title's bytes, so only the title, user name, hosts and tags add
    // to the stale count.
    staleBytes_ += found->title.length + found->username.length;
    for (Spans spans : {found->hosts, found->tags})
        for (uint32_t i = spans.first; i < spans.first + spans.count; ++i) staleBytes_ += pieces_[i].length;
    entries_.erase(found);
    // The texts of removed entries stay in the stores until they outweigh the live ones; then one rebuild drops
    // them, so a long session of edits keeps the index about the size of a fresh one.
    if (staleBytes_ > minimumStaleBytes && staleBytes_ > texts_.bytes().size() / 2) compact();
    return true;
}

// Assigning a fresh index rebuilds texts_ and pieces_ from the moved-out items and starts
// staleBytes_ again at 0.
void SearchIndex::compact() {
    std::vector<ItemOverview> items;
    items.reserve(entries_.size());
    for (Entry& entry : entries_) items.push_back(std::move(entry.item));
    *this = SearchIndex(items);
}

uint64_t SearchIndex::bytesPresent(Spans spans) const {
    uint64_t present = 0;
    for (uint32_t i = spans.first; i < spans.first + spans.count; ++i)
        present |= FoldedTexts::bytesPresent(texts_.bytes(pieces_[i]));
    return present;
}

uint64_t SearchIndex::firstBytesPresent(const Entry& entry) const {
    uint64_t present = 0;
    auto add = [&](std::string_view text) { present |= FoldedTexts::bytesPresent(text.substr(0, 1)); };
    add(texts_.bytes(entry.title));
    add(texts_.bytes(entry.username));
    for (Spans spans : {entry.titleWords, entry.hosts, entry.tags})
        for (uint32_t i = spans.first; i < spans.first + spans.count; ++i) add(texts_.bytes(pieces_[i]));
    // Every label after a dot counts as a start too: "mail.example.com" adds the first bytes of
    // "example.com" and "com", which the host rule at 40 tests with containsAfterFullStop.
    for (uint32_t i = entry.hosts.first; i < entry.hosts.first + entry.hosts.count; ++i) {
        std::string_view host = texts_.bytes(pieces_[i]);
        for (size_t dot = host.find('.'); dot != std::string_view::npos; dot = host.find('.', dot + 1))
            add(host.substr(dot + 1));
    }
    return present;
}

std::optional<int> SearchIndex::points(const Entry& entry, const Token& token) const {
    // The masks rule out most texts, and most items, far sooner than the rules themselves.
    auto holdsEveryByte = [&](uint64_t present) { return (token.bytesPresent & ~present) == 0; };
    // Bits are b % 64, so two bytes can share a bit: a passing mask only lets the token through to
    // the real tests, while a failing one surely rules it out.
    if (!holdsEveryByte(entry.titleBytes | entry.usernameBytes | entry.hostBytes | entry.tagBytes)) return std::nullopt;
    const bool title = holdsEveryByte(entry.titleBytes), username = holdsEveryByte(entry.usernameBytes),
               hosts = holdsEveryByte(entry.hostBytes), tags = holdsEveryByte(entry.tagBytes);
    // Finder reads no marks only when both this entry's texts and the token are single-byte.
    FoldedTexts::Finder find(texts_, token, entry.singleByteCharacters);
    auto any = [&](Spans spans, auto&& test) {
        for (uint32_t i = spans.first; i < spans.first + spans.count; ++i)
            if (test(pieces_[i])) return true;
        return false;
    };
    auto beginsWith = [&](Span text) { return find.beginsWith(text); };
    auto contains = [&](Span text) { return find.contains(text); };
    // The first five rules look for the token at the start of a text, word or label, which its first byte tells.
    if ((token.firstBytePresent & ~entry.firstBytes) == 0) {
        // Rules run from most points to fewest and the first one met returns, so a token "ba" on
        // title "Bank" scores 50 without the other tests.
        if (title && find.beginsWith(entry.title)) return 50;
        if (title && any(entry.titleWords, beginsWith)) return 45;
        if (hosts &&
            any(entry.hosts, [&](Span host) { return find.beginsWith(host) || find.containsAfterFullStop(host); }))
            return 40;
        if (username && find.beginsWith(entry.username)) return 30;
        if (tags && any(entry.tags, beginsWith)) return 20;
    }
    // Tags are only tested for how they begin, never for containment.
    if (title && find.contains(entry.title)) return 15;
    if (username && find.contains(entry.username)) return 15;
    if (hosts && any(entry.hosts, contains)) return 15;
    if (title && find.occursInOrder(entry.title)) return 10;
    return std::nullopt;
}

const std::string& SearchIndex::sortTitle(const Entry& entry) const {
    return entry.sortTitle.empty() ? entry.item.title : entry.sortTitle;
}

std::vector<ItemOverview> SearchIndex::query(std::string_view text, const std::optional<std::string>& frontmostBundleID,
                                             int64_t limit) const {
    std::vector<Match> matches = best(text, frontmostBundleID, limit);
    std::vector<ItemOverview> items;
    items.reserve(matches.size());
    for (const Match& match : matches) items.push_back(entries_[match.index].item);
    return items;
}

std::vector<SearchIndex::Ranked> SearchIndex::ranked(std::string_view text,
                                                     const std::optional<std::string>& frontmostBundleID,
                                                     int64_t limit) const {
    std::vector<Match> matches = best(text, frontmostBundleID, limit);
    std::vector<Ranked> ranked;
    ranked.reserve(matches.size());
    for (const Match& match : matches) ranked.push_back({match.score, entries_[match.index].item});
    return ranked;
}

std::vector<SearchIndex::Match> SearchIndex::best(std::string_view text,
                                                  const std::optional<std::string>& frontmostBundleID,
                                                  int64_t limit) const {
    FoldedTexts typed;
    std::vector<Token> tokens;
    // A throwaway store folds the typed text; each needle owns its bytes. Empty or all-white-space
    // text gives no tokens, so every entry matches at its base score.
    for (Span piece : typed.split(typed.append(text), Unicode::isWhiteSpace)) tokens.push_back(typed.needle(piece));
    const std::optional<std::string> frontmost =
        frontmostBundleID ? std::optional(CanonicalText::normalized(*frontmostBundleID)) : std::nullopt;

    std::vector<Match> matches;
    for (uint32_t index = 0; index < entries_.size(); ++index) {
        const Entry& entry = entries_[index];
        int score = 0;
        if (frontmost && std::find(entry.bundleIDs.begin(), entry.bundleIDs.end(), *frontmost) != entry.bundleIDs.end())
            score = 100;
        if (entry.item.favorite) score += 5;
        bool matched = true;
        // Every token must meet a rule; the first that meets none drops the entry.
        for (const Token& token : tokens) {
            auto tokenPoints = points(entry, token);
            if (!tokenPoints) {
                matched = false;
                break;
            }
            score += *tokenPoints;
        }
        if (matched) matches.push_back({score, index, entry.item.updatedAt});
    }

    // Index order as the last key makes the order total, so choosing the kept few and sorting only them gives
    // what a stable sort of all would.
    auto better = [&](const Match& a, const Match& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        // UTF-8 byte order is code-point order.
        if (int order = sortTitle(entries_[a.index]).compare(sortTitle(entries_[b.index])); order != 0)
            return order < 0;
        return a.index < b.index;
    };
    // A negative limit keeps nothing; kept never exceeds the matches.
    size_t kept = std::min(matches.size(), static_cast<size_t>(std::max<int64_t>(limit, 0)));
    auto keptEnd = matches.begin() + static_cast<ptrdiff_t>(kept);
    // nth_element puts the kept best first in no set order, so only they need sorting; with every
    // match kept it is skipped. For 1000 matches and limit 20, only 20 are sorted.
    if (keptEnd != matches.end()) std::nth_element(matches.begin(), keptEnd, matches.end(), better);
    std::sort(matches.begin(), keptEnd, better);
    matches.resize(kept);
    return matches;
}

// Both sides go through CanonicalText::normalized and are split into graphemes, so characters are
// compared whole.
bool SearchIndex::isSubsequence(std::string_view needle, std::string_view haystack) {
    std::vector<std::string> wanted = Unicode::graphemes(CanonicalText::normalized(needle));
    size_t found = 0;
    for (const std::string& character : Unicode::graphemes(CanonicalText::normalized(haystack))) {
        // Stops once every wanted character is found, which also keeps wanted[found] in range;
        // with an empty needle this holds at once and the result is true.
        if (found == wanted.size()) break;
        if (character == wanted[found]) ++found;
    }
    return found == wanted.size();
}

void SearchIndex::wipe() {
    // Each entry's overview, bundle IDs and sort title are overwritten; pieces_ holds only spans,
    // so clearing it is enough.
    for (Entry& entry : entries_) {
        drovane::wipe(entry.item);
        for (std::string& bundleID : entry.bundleIDs) drovane::wipe(bundleID);
        drovane::wipe(entry.sortTitle);
    }
    entries_.clear();
    pieces_.clear();
    texts_.wipe();
}

}  // namespace drovane
