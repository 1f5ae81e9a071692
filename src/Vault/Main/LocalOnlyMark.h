#pragma once
// The mark of an item this computer keeps out of synchronisation: shown only while a sync method is configured and
// the selection does not include the item. Pure functions; any thread.

#include <QString>

#include "Model/ItemOverview.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncSelection.h"

namespace drovane::LocalOnlyMark {

inline const QString toolTip = QStringLiteral("Stays on this computer");

bool shown(const RemoteConfig& config, const SyncSelection& selection, const ItemOverview& item);

}  // namespace drovane::LocalOnlyMark
