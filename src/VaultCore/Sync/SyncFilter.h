#pragma once
// Which items take part in synchronisation. The engine asks the filter item by item, and compares its fingerprint
// with the one of the last round to notice that the rules changed.

#include <string>

#include "Model/ItemOverview.h"

namespace drovane {

class SyncFilter {
public:
    virtual ~SyncFilter() = default;
    virtual bool includes(const ItemOverview& item) const = 0;
    // A short text that changes whenever the set of included items could change for reasons other than the items.
    virtual std::string fingerprint() const = 0;
};

// Lets every item through.
class SyncEverything : public SyncFilter {
public:
    bool includes(const ItemOverview&) const override { return true; }
    std::string fingerprint() const override { return "all"; }
};

}  // namespace drovane
