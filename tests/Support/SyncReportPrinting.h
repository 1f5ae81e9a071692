#pragma once
// Lets GoogleTest print an item a sync passed over, or put an older copy of on the remote, by its id, title and
// reason (or what its copy replaced) instead of its bytes.

#include <ostream>

#include "Sync/SyncReport.h"

namespace drovane {

inline void PrintTo(const UnappliedItem& item, std::ostream* out) {
    static const char* const reasons[] = {"damaged", "missing", "older"};
    *out << "UnappliedItem(" << item.id.uuidString() << ", \"" << item.title << "\", "
         << reasons[static_cast<int>(item.reason)] << ")";
}

inline void PrintTo(const PublishedOlderCopy& item, std::ostream* out) {
    static const char* const replaced[] = {"damaged", "missing", "olderCopy", "unknown"};
    *out << "PublishedOlderCopy(" << item.id.uuidString() << ", \"" << item.title << "\", "
         << replaced[static_cast<int>(item.replaced)] << ")";
}

}  // namespace drovane
