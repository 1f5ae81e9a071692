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
// Empty for no items. Titles are quoted as this computer holds them, each with what its copy replaced on the remote
// (damaged, missing, an older copy put back from a backup; all three named where the sync that sent it stopped before
// it could tell), then what happens next: "“Bank” on the remote was damaged, so this computer put its own copy there.
// The remote vault lists a newer copy: a computer that holds it puts it back at its next sync."
QString describePublishedOlder(const std::vector<PublishedOlderCopy>& items);
// The first sentence of describePublishedOlder, short enough for the heads-up to show whole: one item's title cut to
// at most briefTitleLength characters, and several items counted, not named.
QString describePublishedOlderBriefly(const std::vector<PublishedOlderCopy>& items);
inline constexpr int briefTitleLength = 40;

}  // namespace drovane
