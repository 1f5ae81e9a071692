#pragma once
// The list of workspaces and the active one, kept in the user defaults: "workspaces" holds the list's JSON text
// (an array of Workspace::toJSON, compact, members unsorted) and "activeWorkspace" the active id as upper-case UUID
// text. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "Session/Workspace.h"
#include "UUID.h"

namespace drovane {

class AppSettings;

namespace WorkspaceStore {

// An unreadable "workspaces" value is kept here before load() replaces it, so that a damaged list can still be
// recovered by hand.
inline constexpr std::string_view unreadableListKey = "workspacesUnreadable";

struct Loaded {
    std::vector<Workspace> workspaces;  // never empty
    UUID activeID;                      // the id of one of them
};

// The stored list, or the single default workspace when the value is absent, empty or unreadable as a whole (one
// bad element spoils the list). The active id is "activeWorkspace" when it names a workspace of the list, else the
// first workspace's. Always writes both back (so a first launch stores the default workspace with its new id); a
// failure to write is ignored, as the next save writes them again.
Loaded load(AppSettings& settings);

// Stores the list and the active id. When the list cannot be encoded (text that is not UTF-8) the "workspaces"
// key is removed instead. Throws VaultError::io when the user defaults cannot be written.
void save(AppSettings& settings, const std::vector<Workspace>& workspaces, const UUID& activeID);

// "Personal" in the default vault folder (AppSettings::vaultURL) with the look "home" / "blue" and a fresh id.
Workspace defaultWorkspace(const AppSettings& settings);

// The folder for a new workspace: AppIdentity::workspacesURL()/<fresh lower-case UUID>.vault. Creates nothing.
std::string newPath();

}  // namespace WorkspaceStore
}  // namespace drovane
