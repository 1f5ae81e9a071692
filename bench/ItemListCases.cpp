// The item list's work for one keystroke in the search field: the index's ranking, the selection's filter and the
// list model's update, over the vault's overviews. The view then paints only the rows on screen.

#include <map>
#include <string_view>

#include "BenchVault.h"
#include "Cases.h"
#include "JobAndFloor.h"
#include "Main/ItemListModel.h"
#include "Main/ItemListRules.h"
#include "Search/SearchIndex.h"

namespace drovane::bench {

namespace {

struct ListedVault {
    std::vector<ItemOverview> items;  // as the session lists them: newest first
    SearchIndex index;
};

const ListedVault& listedVault(size_t size) {
    static std::map<size_t, ListedVault> vaults;
    auto found = vaults.find(size);
    if (found == vaults.end()) {
        std::vector<ItemOverview> items = BenchVault::ofSize(size).openUnlocked()->loadOverviews().items;
        SearchIndex index(items);
        found = vaults.try_emplace(size, ListedVault{std::move(items), std::move(index)}).first;
    }
    return found->second;
}

// Typing the last character of `typed` (the model already shows the results of the text before it). The floor is
// the index's ranking alone, which no list can skip.
void typeIntoSearch(benchmark::State& state, std::string_view typed, SidebarSelection filter) {
    const ListedVault& vault = listedVault(static_cast<size_t>(state.range(0)));
    const std::string_view before = typed.substr(0, typed.size() - 1);
    ItemListModel model;
    size_t shown = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        state.PauseTiming();
        model.setItems(ItemListRules::visibleItems(vault.items, vault.index, filter, before));
        state.ResumeTiming();
        measure.job([&] {
            model.setItems(ItemListRules::visibleItems(vault.items, vault.index, filter, typed));
            shown = size_t(model.rowCount());
        });
        measure.floor([&] { benchmark::DoNotOptimize(vault.index.query(typed, std::nullopt, 500)); });
    }
    state.SetLabel("\"" + std::string(typed) + "\": " + std::to_string(shown) + " rows");
}

// Clearing the search: every item back in the list. The floor is copying the session's overviews once.
void clearSearch(benchmark::State& state) {
    const ListedVault& vault = listedVault(static_cast<size_t>(state.range(0)));
    ItemListModel model;
    JobAndFloor measure(state);
    for (auto _ : state) {
        state.PauseTiming();
        model.setItems(ItemListRules::visibleItems(vault.items, vault.index, SidebarSelection::all(), "git"));
        state.ResumeTiming();
        measure.job([&] {
            model.setItems(ItemListRules::visibleItems(vault.items, vault.index, SidebarSelection::all(), ""));
        });
        measure.floor([&] {
            std::vector<ItemOverview> copy = vault.items;
            benchmark::DoNotOptimize(copy);
        });
    }
    state.SetLabel(std::to_string(model.rowCount()) + " rows");
}

}  // namespace

void registerItemListCases(const std::vector<int64_t>& sizes) {
    addCase(
        "item_list_type_1_letter", [](benchmark::State& state) { typeIntoSearch(state, "g", SidebarSelection::all()); },
        sizes);
    addCase(
        "item_list_type_3rd_letter",
        [](benchmark::State& state) { typeIntoSearch(state, "git", SidebarSelection::all()); }, sizes);
    addCase(
        "item_list_type_in_favorites",
        [](benchmark::State& state) { typeIntoSearch(state, "gi", SidebarSelection::favorites()); }, sizes);
    addCase("item_list_clear_search", clearSearch, sizes);
}

}  // namespace drovane::bench
