#include "Main/SidebarContent.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>

#include "Model/CanonicalText.h"

namespace drovane {

SidebarContent SidebarContent::of(const std::vector<ItemOverview>& items, const std::vector<CategoryInfo>& categories) {
    SidebarContent content;
    content.allCount = items.size();
    content.favoritesCount =
        size_t(std::count_if(items.begin(), items.end(), [](const auto& i) { return i.favorite; }));
    for (const CategoryInfo& category : categories) {
        const auto count = std::count_if(items.begin(), items.end(),
                                         [&](const ItemOverview& item) { return item.categoryID == category.id; });
        content.categories.emplace_back(category, size_t(count));
    }
    for (ItemType type : ItemType::userTypes()) {
        const auto count =
            std::count_if(items.begin(), items.end(), [&](const ItemOverview& item) { return item.type == type; });
        content.types.emplace_back(type, size_t(count));
    }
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
