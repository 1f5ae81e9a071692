#pragma once
// The synchronisation state inside every status reply's vault summary. A plain value.

#include <optional>
#include <string>

namespace drovane {

struct BridgeSync {
    std::string state = "off";           // "off", "idle", "syncing" or "error"
    std::optional<std::string> backend;  // the sync method's display name; none for "off"
    std::optional<double> last;          // seconds since 1970 of the last successful sync, fraction kept
    std::optional<std::string> error;    // the failure's message; only with "error"

    bool operator==(const BridgeSync&) const = default;
};

}  // namespace drovane
