#pragma once
// The short texts the sidebar footer computes from the sync and update state: the sync line (also the menu card's
// status), the colour of the menu button's status dot, the button's hint and the update line of the menu card.
// Pure functions of their arguments; any thread.
//
//   sync status   syncText                                         dot
//   off           "Touch ID on · no sync" (Touch ID on), "No sync"  grey, faded
//   idle          "Synced " + relative time, or "Sync ready"        green
//   syncing       "Syncing…"                                       blue
//   waiting       "Sync waiting"                                   blue
//   error         "Sync error"                                     red
//
//   update state                          updateText
//   available, downloading, ready         "<version> available"
//   failed                                "Failed: " + the failure's text
//   checking                              "Checking…"
//   idle, installing                      "Up to date" when the build has an update key, else "Off"

#include <QString>
#include <functional>
#include <optional>

#include "Model/Timestamp.h"
#include "Sync/SyncCoordinator.h"
#include "Update/UpdateState.h"

namespace drovane::SidebarFooterTexts {

// How long ago a moment was, as a phrase with full unit words ("5 minutes ago", "yesterday").
using RelativePhrase = std::function<QString(Timestamp)>;

// The colour of the status dot; the widget maps it to the platform's standard colours.
enum class SyncDot { fadedGray, green, blue, red };

// `relative` is asked only for an idle status with a last sync time.
QString syncText(const SyncCoordinator::Status& status, bool touchIDEnabled, const std::optional<Timestamp>& lastSyncAt,
                 const RelativePhrase& relative);
SyncDot syncDot(const SyncCoordinator::Status& status);
// The status's own text while it waits or failed; otherwise the workspace's name, ": " and `syncText`.
QString syncHelp(const SyncCoordinator::Status& status, const QString& workspaceName, const QString& syncText);
// `updatesSetUp`: the build carries an update key (UpdateManager::publicKey is not empty).
QString updateText(const UpdateState& state, bool updatesSetUp);

}  // namespace drovane::SidebarFooterTexts
