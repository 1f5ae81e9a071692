// Opening and listing a vault, saving one item, and searching its overviews.

#include <dirent.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "BenchVault.h"
#include "Cases.h"
#include "Crypto/VaultKeys.h"
#include "JobAndFloor.h"
#include "Model/CanonicalText.h"
#include "Model/ItemFile.h"
#include "Model/ItemFileHeader.h"
#include "ProcessMemory.h"
#include "Search/SearchIndex.h"
#include "Store/AtomicFile.h"
#include "Store/VaultFiles.h"

namespace drovane::bench {

namespace {

// Converts a byte count to MiB with one decimal, e.g. 1572864 bytes prints as "1.5 MiB".
std::string mebibytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// Opens the box behind its 32-bit big-endian length at `start` of `file` into `plain`; the offset behind the box, or
// nothing when it does not open.
std::optional<size_t> openBox(const Bytes& file, size_t start, const SecureBytes& key, Bytes& plain) {
    // At least four bytes must remain for the length prefix.
    if (file.size() < start + 4) return std::nullopt;
    const uint8_t* announced = file.data() + start;
    // The length is big-endian, so bytes 00 00 01 00 give 256.
    const size_t length =
        size_t(announced[0]) << 24 | size_t(announced[1]) << 16 | size_t(announced[2]) << 8 | announced[3];
    start += 4;
    // A box shorter than a nonce plus a tag, or longer than what remains of the file, is rejected
    // before any decryption.
    if (length < crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES ||
        file.size() - start < length)
        return std::nullopt;
    const uint8_t* box = file.data() + start;
    plain.resize(length);
    unsigned long long written = 0;
    // A box is the nonce followed by the ciphertext and tag. The file's header bytes are
    // authenticated as associated data, so a box opens only together with the header it was sealed
    // under.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &written, nullptr,
                                                   box + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                   length - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, file.data(),
                                                   ItemFileHeader::size, box, key.data()) != 0)
        return std::nullopt;
    // For example, a prefix at offset 40 that announces 100 bytes returns 144, where the next
    // prefix starts.
    return start + length;
}

// The floor of opening and listing: every item file read, its overview box opened and its details box too (the
// listing tells the items whose details do not open), nothing decoded.
size_t readAndOpenBoxes(const BenchVault& vault, Bytes& file, Bytes& plain) {
    // The keys are built from the vault key once per pass and wiped before returning.
    VaultKeys keys(vault.vaultKey());
    size_t opened = 0;
    std::string folder = vault.itemsFolder().string() + "/";
    const std::string suffix = "." + ItemFile::fileExtension;
    DIR* dir = ::opendir(folder.c_str());
    // If opendir fails, the loop ends at once and zero items count as opened.
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
        std::string_view name(entry->d_name);
        // Skips entries that lack the suffix or consist of the suffix alone.
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        FILE* in = std::fopen((folder + entry->d_name).c_str(), "rb");
        if (!in) continue;
        // Reads at most 64 KiB and then shrinks the buffer to what fread returned. The buffers
        // belong to the caller and are reused across iterations, so their storage is rarely
        // allocated again.
        file.resize(65536);
        file.resize(std::fread(file.data(), 1, file.size(), in));
        std::fclose(in);
        // The overview box follows the header, the details box follows it.
        const std::optional<size_t> details = openBox(file, ItemFileHeader::size, keys.overview(), plain);
        // An item counts only when both boxes open: the first with the overview key, the second
        // with the item key.
        if (details && openBox(file, *details, keys.item(), plain)) ++opened;
    }
    if (dir) ::closedir(dir);
    keys.wipe();
    return opened;
}

// Times opening and listing the vault against the floor. Either side that misses an item marks the
// run as skipped with an error.
void openAndList(benchmark::State& state) {
    const BenchVault& vault = BenchVault::ofSize(static_cast<size_t>(state.range(0)));
    Bytes file, plain;
    // The peak is reset before timing, so the label reports the peak reached during this case next
    // to the resident size taken before it.
    ProcessMemory::resetPeak();
    size_t before = ProcessMemory::resident();
    JobAndFloor measure(state);
    for (auto _ : state) {
        measure.job([&] {
            if (vault.openAndList() != vault.size()) state.SkipWithError("the vault did not list every item");
        });
        measure.floor([&] {
            if (readAndOpenBoxes(vault, file, plain) != vault.size())
                state.SkipWithError("the floor did not open every item");
        });
    }
    state.SetLabel("peak resident " + mebibytes(ProcessMemory::peakResident()) + " (" + mebibytes(before) + " before)");
}

// MARK: - Save

struct SaveFixture {
    std::shared_ptr<VaultStore> store;
    ItemOverview overview;
    ItemDetails details;
};

// Builds one fixture per vault and keeps it for all runs of the case.
SaveFixture& saveFixture(BenchVault& vault) {
    static std::map<const BenchVault*, std::unique_ptr<SaveFixture>> fixtures;
    auto& fixture = fixtures[&vault];
    if (!fixture) {
        const auto& store = vault.store();
        auto listed = store->loadOverviews();
        // A login near the middle of the list, so nothing about its position is special.
        auto login = std::find_if(listed.items.begin() + static_cast<ptrdiff_t>(listed.items.size() / 2),
                                  listed.items.end(), [](const ItemOverview& o) { return o.type == ItemType::login; });
        // Requires a login at or after the middle of the listing, since the iterator found there
        // is used directly.
        ItemDetails details = store->details(login->id());
        fixture.reset(new SaveFixture{store, *login, std::move(details)});
    }
    return *fixture;
}

void saveOneItem(benchmark::State& state) {
    BenchVault& vault = BenchVault::ofSize(static_cast<size_t>(state.range(0)));
    SaveFixture& fixture = saveFixture(vault);
    // The file the save rewrites, named by the item's UUID and the item extension. The floor
    // copies its size.
    auto itemPath = vault.itemsFolder() / (fixture.overview.id().uuidString() + "." + ItemFile::fileExtension);
    auto manifestPath = vault.folder() / Manifest::fileName;
    // Names the store never lists, in the same two folders as the real files.
    auto floorItem = vault.itemsFolder() / "bench-floor.item";
    auto floorManifest = vault.folder() / "bench-floor.manifest";
    Bytes itemBytes, manifestBytes;
    int edit = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        ItemDetails edited = fixture.details;
        // Sets a new password each iteration, e.g. "edited-password-3" on the third, so every save
        // writes changed content.
        edited.fields["password"] = "edited-password-" + std::to_string(++edit);
        // The returned overview replaces the fixture's, so the next save builds on the one just
        // written.
        measure.job([&] { fixture.overview = fixture.store->save(fixture.overview, edited); });
        // Sizes are read after the save and outside both timed parts, so the floor writes as many
        // bytes as the job just produced. The byte value is only filler.
        itemBytes.assign(std::filesystem::file_size(itemPath), 0x5a);
        manifestBytes.assign(std::filesystem::file_size(manifestPath), 0x5a);
        measure.floor([&] {
            // The floor is two atomic writes of those sizes, one for the item and one for the
            // manifest.
            AtomicFile::write(itemBytes, floorItem);
            AtomicFile::write(manifestBytes, floorManifest);
        });
    }
    state.SetLabel("item " + std::to_string(itemBytes.size()) + " B, manifest " + std::to_string(manifestBytes.size()) +
                   " B");
    // Removes the floor's files once the case ends, since they share folders with the vault.
    std::filesystem::remove(floorItem);
    std::filesystem::remove(floorManifest);
}

// MARK: - Search

std::string searchable(std::string_view text) { return CanonicalText::normalized(CanonicalText::lowercased(text)); }

std::string_view hostOf(std::string_view url) {
    if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    return url.substr(0, url.find_first_of("/:?#"));
}

// The floor of the index: each overview's searchable texts lower-cased and normalised once, in one string.
struct FloorIndex {
    struct Entry {
        const ItemOverview* item;
        std::string text;
    };
    std::vector<Entry> entries;

    // Each entry points into `overviews`, so that vector must outlive the index.
    explicit FloorIndex(const std::vector<ItemOverview>& overviews) {
        entries.reserve(overviews.size());
        for (const ItemOverview& o : overviews) {
            std::string text = searchable(o.title);
            // Appends the username, URL hosts and tags as further lines of the same string.
            if (o.username) text += "\n" + searchable(*o.username);
            for (const std::string& url : o.urls) text += "\n" + searchable(hostOf(url));
            for (const std::string& tag : o.tags) text += "\n" + searchable(tag);
            entries.push_back({&o, std::move(text)});
        }
    }

    // The items whose text contains the typed text, newest first, at most `limit` of them.
    std::vector<ItemOverview> query(std::string_view typed, size_t limit) const {
        // The typed text is put through the same lower-casing and normalising as the entries, so
        // both sides compare in one form.
        std::string token = searchable(typed);
        std::vector<const ItemOverview*> matches;
        for (const Entry& entry : entries)
            if (entry.text.find(token) != std::string::npos) matches.push_back(entry.item);
        size_t kept = std::min(limit, matches.size());
        // Sorts only the first `kept` places by newest updatedAt. For example, 800 matches with a
        // limit of 500 sort 500 and leave the other 300 unordered behind them.
        std::partial_sort(matches.begin(), matches.begin() + static_cast<ptrdiff_t>(kept), matches.end(),
                          [](const ItemOverview* a, const ItemOverview* b) { return a->updatedAt > b->updatedAt; });
        std::vector<ItemOverview> result;
        result.reserve(kept);
        for (size_t i = 0; i < kept; ++i) result.push_back(*matches[i]);
        return result;
    }
};

// Loads each vault's overviews once and caches them. A list that came back empty is loaded again
// on the next call.
const std::vector<ItemOverview>& overviewsOf(const BenchVault& vault) {
    static std::map<const BenchVault*, std::vector<ItemOverview>> lists;
    auto& list = lists[&vault];
    if (list.empty()) list = vault.openUnlocked()->loadOverviews().items;
    return list;
}

// The main window's limit.
constexpr int64_t searchLimit = 500;

// The heap an index of `overviews` holds while it lives.
template <class Index>
size_t heldBy(const std::vector<ItemOverview>& overviews) {
    // Measures the heap growth while the index is still alive; it is destroyed only after the
    // difference is computed.
    size_t before = ProcessMemory::heapInUse();
    Index index(overviews);
    return ProcessMemory::heapInUse() - before;
}

void buildSearchIndex(benchmark::State& state) {
    const auto& overviews = overviewsOf(BenchVault::ofSize(static_cast<size_t>(state.range(0))));
    // Memory is measured once, before timing, for both the real index and the floor.
    state.SetLabel("index holds " + mebibytes(heldBy<SearchIndex>(overviews)) + " (floor " +
                   mebibytes(heldBy<FloorIndex>(overviews)) + ")");
    JobAndFloor measure(state);
    for (auto _ : state) {
        measure.job([&] {
            SearchIndex index(overviews);
            benchmark::DoNotOptimize(index);
        });
        measure.floor([&] {
            FloorIndex index(overviews);
            benchmark::DoNotOptimize(index);
        });
    }
}

void querySearchIndex(benchmark::State& state, std::string_view text) {
    const auto& overviews = overviewsOf(BenchVault::ofSize(static_cast<size_t>(state.range(0))));
    // The indexes are built once per vault size and shared by the four query cases, so building
    // never falls inside the timed parts.
    static std::map<size_t, std::pair<SearchIndex, FloorIndex>> indexes;
    auto found = indexes.find(overviews.size());
    if (found == indexes.end())
        found = indexes.try_emplace(overviews.size(), SearchIndex(overviews), FloorIndex(overviews)).first;
    const auto& [index, floorIndex] = found->second;
    size_t results = 0, floorResults = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        // Both sides stop at searchLimit results, so their counts in the label can be compared.
        measure.job([&] { results = index.query(text, std::nullopt, searchLimit).size(); });
        measure.floor([&] { floorResults = floorIndex.query(text, searchLimit).size(); });
    }
    state.SetLabel("\"" + std::string(text) + "\": " + std::to_string(results) + " results (floor " +
                   std::to_string(floorResults) + ")");
}

}  // namespace

void registerVaultCases(const std::vector<int64_t>& sizes, const std::vector<int64_t>& largeSizes) {
    addCase("open_list", openAndList, sizes, {.minSeconds = 2});
    addCase("search_build", buildSearchIndex, sizes);
    // Each text is a prefix of the next, so in the floor every query's matches include those of
    // the longer ones.
    const std::pair<const char*, std::string_view> queries[] = {{"search_query_1_letter", "g"},
                                                                {"search_query_2_letters", "gi"},
                                                                {"search_query_3_letters", "git"},
                                                                {"search_query_word", "github"}};
    // The lambda copies the view, and the view points at a string literal, so nothing refers to
    // the local array after registration.
    for (const auto& [name, query] : queries)
        addCase(
            name, [query = query](benchmark::State& state) { querySearchIndex(state, query); }, sizes);
    // A flush to disk varies much from one to the next.
    std::vector<int64_t> saveSizes = sizes;
    // Only the save case also runs at the large sizes.
    saveSizes.insert(saveSizes.end(), largeSizes.begin(), largeSizes.end());
    addCase("save", saveOneItem, saveSizes, {.minSeconds = 2});
}

}  // namespace drovane::bench
