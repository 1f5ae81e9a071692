#pragma once
// Moving a removed workspace's vault folder to the user's Trash. The path comes from the user defaults, which
// anything running as the user can edit, so only a folder the program itself places for workspaces is ever moved:
// a direct child of AppIdentity::workspacesURL(). Main thread only.

#include <filesystem>
#include <optional>
#include <vector>

#include "Session/Workspace.h"

namespace drovane::WorkspaceTrash {

// True when `folder`, after lexical normalisation (so "x/../.." cannot climb out, and a trailing "/" is ignored), is
// a direct child of AppIdentity::workspacesURL(). Nothing on disk is read.
bool isWorkspaceFolder(const std::filesystem::path& folder);

// The first of `workspaces` other than `removed` whose folder is the same as `removed`'s (the same file on disk;
// two entries can name one folder only by an edit of the user defaults); nullopt when none is.
std::optional<Workspace> sharingFolder(const Workspace& removed, const std::vector<Workspace>& workspaces);

// Moves `folder` (a file, folder or symbolic link itself, never what a link points to) to the freedesktop Trash:
// it ends under Trash/files with its ".trashinfo" under Trash/info, in $XDG_DATA_HOME/Trash when it lies on the
// same device as the home folder. Returns where it went.
// Throws VaultError::io, and nothing moves, when `folder` is not a workspace folder ("Only vault folders inside
// <workspaces> are moved to the Trash; <folder> was left where it is."), or when the move fails ("moveToTrash: "
// and the reason).
std::filesystem::path moveToTrash(const std::filesystem::path& folder);

}  // namespace drovane::WorkspaceTrash
