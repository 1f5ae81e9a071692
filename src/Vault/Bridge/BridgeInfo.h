#pragma once
// The summary of the active workspace carried by every status reply. The counts are present only while the vault
// is open. A plain value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bridge/BridgeSync.h"

namespace drovane {

struct BridgeInfo {
    std::string workspace;                                 // the active workspace's name
    std::string workspaceIcon = "layers";                  // its icon name, "layers" when it has none
    std::string workspaceColor = "blue";                   // its colour name, "blue" when it has none
    std::optional<int64_t> items;                          // items in the open vault
    std::optional<int64_t> rotate;                         // items not updated for 180 days
    std::optional<std::vector<std::string>> rotateTitles;  // up to three of those, least recently updated first
    std::optional<int64_t> localOnly;                      // items this computer keeps out of sync (a method is set)
    BridgeSync sync;

    bool operator==(const BridgeInfo&) const = default;
};

}  // namespace drovane
