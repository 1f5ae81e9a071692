#pragma once
// Lets GoogleTest print a SyncError as its text (with the case's status) instead of its bytes.

#include <ostream>

#include "Sync/SyncError.h"

namespace drovane {

inline void PrintTo(const SyncError& error, std::ostream* out) {
    *out << "SyncError(kind " << static_cast<int>(error.kind()) << ", status " << error.status() << ": \""
         << error.what() << "\")";
}

}  // namespace drovane
