#pragma once
// What the Vault settings page shows that is not read straight from the session: its height, which follows the
// number of workspaces, and the version text. Pure functions.

#include <QString>
#include <cstddef>
#include <optional>
#include <string>

#include "Session/VaultSession.h"

namespace drovane::VaultPageRules {

// 590 plus 36 for each workspace: 626 with one, 698 with three.
int pageHeight(size_t workspaceCount);
// The installed version exactly as the install folder's bundle.json writes it; "–" (one en dash) without one.
QString versionText(const std::optional<std::string>& bundleVersion);
// The plain-JSON export needs the unlocked vault.
bool canExport(VaultSession::State state);
// The Items row: the number of items while the vault is unlocked; while it is locked (its items are unknown until
// then) or absent, a text that says so rather than a count of 0.
QString itemCountText(VaultSession::State state, size_t itemCount);

}  // namespace drovane::VaultPageRules
