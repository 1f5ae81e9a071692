/*
 * Writes test items straight into a session's store, each with a made-up site address and an
 * update time set back by its age, then reloads the session so its listings include them.
 */
#include "QuickAccessItems.h"

#include "Model/Timestamp.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"

namespace drovane::test {

std::vector<ItemOverview> addItems(VaultSession& session, const std::vector<QuickAccessItem>& items) {
    std::vector<ItemOverview> saved;
    const Timestamp base = now();
    for (const QuickAccessItem& item : items) {
        // The extra 1000 seconds keeps even an item of age zero in the past; for example, age 50
        // gives a time 1050 seconds before base, so it ranks after newer items.
        const Timestamp at = base - 1000 - item.age;
        ItemOverview overview(UUID::random(), item.type, item.title, item.username,
                              {"https://" + item.title + ".example.com"}, item.bundleIDs, {}, std::nullopt,
                              item.favorite, at, at);
        ItemFields fields = item.fields;
        if (item.type == ItemType::login && !fields.count("password")) fields["password"] = "pw-" + item.title;
        saved.push_back(session.store()->save(overview, ItemDetails(fields, {}), false));
    }
    session.reload();
    return saved;
}

}  // namespace drovane::test
