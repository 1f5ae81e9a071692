#pragma once
// Items for the item list's tests, saved into a real vault through the session.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Session/VaultSession.h"
#include "SessionRig.h"

namespace drovane::test {

// The store stamps saves with the wall clock in whole milliseconds: wait for the next one, so that each save is
// strictly newer than the one before.
inline void nextMillisecond() {
    const Timestamp start = now();
    while (now() <= start) {
    }
}

struct NewItem {
    std::string title;
    ItemType type = ItemType::login;
    std::optional<std::string> username = std::nullopt;
    std::vector<std::string> urls = {};
    std::vector<std::string> tags = {};
    std::optional<UUID> category = std::nullopt;
    bool favorite = false;
    ItemFields fields = {};
};

inline ItemOverview overviewOf(const NewItem& newItem) {
    return ItemOverview(UUID::random(), newItem.type, newItem.title, newItem.username, newItem.urls, {}, newItem.tags,
                        newItem.category, newItem.favorite, 1, 1);
}

// Saves the items in the given order (each newer than the one before) and returns them as stored.
inline std::vector<ItemOverview> saveItems(VaultSession& session, const std::vector<NewItem>& newItems) {
    std::vector<UUID> ids;
    for (const NewItem& newItem : newItems) {
        nextMillisecond();
        const ItemOverview item = overviewOf(newItem);
        EXPECT_TRUE(test::saved(session, item, ItemDetails(newItem.fields, {})));
        ids.push_back(item.id());
    }
    std::vector<ItemOverview> stored;
    for (const UUID& id : ids)
        for (const ItemOverview& item : session.items())
            if (item.id() == id) stored.push_back(item);
    return stored;
}

inline std::vector<std::string> titlesOf(const std::vector<ItemOverview>& items) {
    std::vector<std::string> titles;
    for (const ItemOverview& item : items) titles.push_back(item.title);
    return titles;
}

}  // namespace drovane::test
