#include "Main/SidebarContent.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Model/CanonicalText.h"

namespace drovane {

SidebarContent SidebarContent::of(const std::vector<ItemOverview>& items, const std::vector<CategoryInfo>& categories,
                                  size_t unreadableFiles) {
    SidebarContent content;
    content.allCount = items.size() + unreadableFiles;
    for (const CategoryInfo& category : categories) content.categories.emplace_back(category, 0);
    for (ItemType type : ItemType::userTypes()) content.types.emplace_back(type, 0);
    // One pass over the items, however many categories and kinds there are: a large vault is counted at every save.
    std::unordered_map<UUID, size_t> categoryRows;
    for (size_t row = 0; row < categories.size(); ++row) categoryRows.try_emplace(categories[row].id, row);
    for (const ItemOverview& item : items) {
        if (item.favorite) ++content.favoritesCount;
        if (item.categoryID)
            if (auto row = categoryRows.find(*item.categoryID); row != categoryRows.end())
                ++content.categories[row->second].second;
        if (auto type = std::ranges::find(content.types, item.type, &std::pair<ItemType, size_t>::first);
            type != content.types.end())
            ++type->second;
    }
    // A category listed twice counts its items on each row.
    for (size_t row = 0; row < categories.size(); ++row)
        content.categories[row].second = content.categories[categoryRows.at(categories[row].id)].second;
    content.tags = tagsOf(items);
    return content;
}

std::vector<std::string> SidebarContent::tagsOf(const std::vector<ItemOverview>& items) {
    std::map<std::string, std::string> byCanonicalForm;  // NFC form -> the spelling first met
    // A spelling met before cannot change which one comes first: most tags repeat, and only new ones are normalised.
    std::unordered_set<std::string_view> spellings;
    for (const ItemOverview& item : items)
        for (const std::string& tag : item.tags)
            if (spellings.insert(tag).second) byCanonicalForm.try_emplace(CanonicalText::normalized(tag), tag);
    std::vector<std::string> tags;
    tags.reserve(byCanonicalForm.size());
    for (auto& [canonical, spelling] : byCanonicalForm) tags.push_back(std::move(spelling));
    return tags;
}

}  // namespace drovane
