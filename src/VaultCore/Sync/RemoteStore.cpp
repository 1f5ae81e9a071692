#include "Sync/RemoteStore.h"

#include <cctype>

#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "UUID.h"
#include "Unicode.h"

namespace drovane {

namespace {

// Below "items/" so stores that keep items in a folder of their own create it there, but without ".vitem" so the
// engine never takes a leftover for an item. A fresh name per probe keeps probes from different Macs apart.
std::string freshProbePath() {
    return RemotePaths::itemsPrefix + ".probe-" + Unicode::asciiLowercased(UUID::random().uuidString());
}

}  // namespace

ProbeResult RemoteStore::defaultProbe() {
    const std::string path = freshProbePath();
    auto cleanUp = [&] {
        try {
            remove(path, std::nullopt);
        } catch (...) {
            // A leftover probe object under its unique name is harmless; the outcome stands.
        }
    };
    // A step that must be refused: true when the store refused it with a conflict, false when it accepted it.
    auto refused = [&](ByteView data, const std::optional<std::string>& ifMatch) {
        try {
            put(path, data, ifMatch);
            return false;
        } catch (const SyncError& e) {
            if (e.isConflict()) return true;
            cleanUp();
            throw;
        } catch (...) {
            cleanUp();
            throw;
        }
    };

    std::string firstETag;
    try {
        firstETag = put(path, asBytes("a"), std::nullopt);
    } catch (...) {
        cleanUp();
        throw;
    }
    if (!refused(asBytes("b"), std::nullopt)) {
        cleanUp();
        return ProbeResult::notEnforced(createOnlyOverwroteReason);
    }
    if (!refused(asBytes("c"), std::string(wrongETag))) {
        cleanUp();
        return ProbeResult::notEnforced(wrongETagAcceptedReason);
    }
    try {
        put(path, asBytes("d"), firstETag);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    return ProbeResult::enforced();
}

}  // namespace drovane
