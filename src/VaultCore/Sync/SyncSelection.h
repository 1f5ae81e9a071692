#pragma once
// The user's choice of what this computer synchronises: whole categories kept here, whether items without a category
// go, and per-item decisions that beat the category rules. Stored as JSON in the vault's local secret
// "sync-selection". A plain value; every operation is pure.

#include <map>
#include <set>
#include <string>

#include "Model/JSONCoding.h"
#include "Sync/SyncFilter.h"
#include "UUID.h"

namespace drovane {

class SyncSelection : public SyncFilter {
public:
    static constexpr const char* secretName = "sync-selection";

    std::set<UUID> excludedCategories;    // categories whose items (and their own record) stay on this computer
    bool syncUncategorized = true;        // whether items without a category synchronise
    std::map<UUID, bool> itemOverrides;   // true: always synchronise; false: never

    // The first rule that applies: the item's override; for a category record, whether its own id is not excluded;
    // for an item without a category, syncUncategorized; otherwise whether its category is not excluded.
    bool includes(const ItemOverview& item) const override;
    // GitBlob::sha of the sorted excluded categories, "u1" or "u0", and the sorted "<UUID>=1|0" overrides, joined
    // with "|". Equal selections give equal fingerprints; never "all".
    std::string fingerprint() const override;
    bool isDefault() const;

    bool operator==(const SyncSelection& other) const;

    // All three members, UUIDs as upper-case text, "excludedCategories" sorted.
    JSONCoding::JSON toJSON() const;
    // Missing or null members keep their defaults; unknown members are ignored; a key of "itemOverrides" that is no
    // UUID is dropped with its value; of two keys naming one UUID in different letter case, the lower-case one wins. A member of the wrong type or an excluded category that is no UUID throws JSONCoding::Error.
    static SyncSelection fromJSON(const JSONCoding::JSON& json);
};

}  // namespace drovane
