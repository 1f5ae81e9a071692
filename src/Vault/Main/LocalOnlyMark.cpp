/*
 * Decides for each item whether the local-only mark shows, from the sync config and the selection.
 */
#include "Main/LocalOnlyMark.h"

namespace drovane::LocalOnlyMark {

bool shown(const RemoteConfig& config, const SyncSelection& selection, const ItemOverview& item) {
    return !config.isOff() && !selection.includes(item);
}

}  // namespace drovane::LocalOnlyMark
