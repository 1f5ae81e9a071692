#pragma once
// The lines a person reads when a sync went through but passed over items it could not bring into step, or put its own
// older copies of items in place of remote copies it could not use: which items, what was wrong with their copies on
// the remote, and what happens next.

#include <QString>
#include <vector>

#include "Sync/SyncReport.h"

namespace drovane {

// Empty for no items. Titles are quoted as this computer holds them; items it holds no copy of are counted.
QString describeUnapplied(const std::vector<UnappliedItem>& items);
// Empty for no items. Titles are quoted as this computer holds them.
QString describePublishedOlder(const std::vector<PublishedOlderCopy>& items);

}  // namespace drovane
