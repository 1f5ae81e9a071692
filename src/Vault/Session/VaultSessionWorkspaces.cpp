// The session's workspace operations: switching, adding, renaming and removing.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Session/SessionSync.h"
#include "Session/TypedText.h"
#include "Session/VaultSession.h"
#include "Session/WorkspaceStore.h"
#include "Session/WorkspaceTrash.h"
#include "Store/VaultStore.h"
#include "VaultError.h"

namespace fs = std::filesystem;

namespace drovane {

namespace {

constexpr double hudSeconds = 3.2;

}  // namespace

void VaultSession::saveWorkspaces() {
    try {
        // Only VaultError is caught; it is reported through setLastError rather than thrown.
        WorkspaceStore::save(services_.settings, workspaces_, activeWorkspaceID_);
    } catch (const VaultError& error) {
        // The change stands in memory; the next save writes the whole list again.
        setLastError(QString::fromUtf8(error.what()));
    }
}

void VaultSession::switchWorkspace(const UUID& id) {
    // Ignored while busy_, for the workspace already active, and for an id not in the list.
    if (busy_ || id == activeWorkspaceID_) return;
    auto target = std::ranges::find(workspaces_, id, &Workspace::id);
    if (target == workspaces_.end()) return;
    // A copy, since the list entry is not needed after the state changes below.
    const Workspace workspace = *target;

    // The old vault is locked and its state cleared before the new one opens, so nothing of it
    // shows meanwhile; vaultURL_ and the saved active id are set before openVault runs.
    lock();
    if (sync_) sync_->vaultLocked();
    store_.reset();
    setItems({});
    setCategories({});
    fileProblems_.clear();
    setCorruptIDs({});
    setLastError(std::nullopt);
    setActiveWorkspaceID(id);
    vaultURL_ = workspace.path;
    saveWorkspaces();
    openVault();
    emit hudRequested(QString::fromStdString(workspace.name), QStringLiteral("Workspace switched"), hudSeconds);
}

std::optional<UUID> VaultSession::addWorkspace(const QString& name, const QString& iconName, const QString& colorName) {
    const QString trimmed = TypedText::trimmed(name);
    // A name that is blank after trimming, or a busy session, adds nothing and returns nullopt.
    if (busy_ || trimmed.isEmpty()) return std::nullopt;
    Workspace added{UUID::random(), trimmed.toStdString(), WorkspaceStore::newPath(), iconName.toStdString(),
                    colorName.toStdString()};
    std::vector<Workspace> workspaces = workspaces_;
    workspaces.push_back(added);
    setWorkspaces(std::move(workspaces));
    // Saved once with the old active id; switchWorkspace then saves again with the new one.
    saveWorkspaces();
    switchWorkspace(added.id);
    return added.id;
}

void VaultSession::updateWorkspace(const UUID& id, const QString& name, const QString& iconName,
                                   const QString& colorName) {
    auto position = std::ranges::find(workspaces_, id, &Workspace::id);
    if (position == workspaces_.end()) return;
    const QString trimmed = TypedText::trimmed(name);
    // A blank name leaves the whole workspace unchanged, its look included.
    if (trimmed.isEmpty()) return;
    std::vector<Workspace> workspaces = workspaces_;
    // The offset of the found entry in workspaces_ locates the same entry in the copy.
    Workspace& workspace = workspaces[size_t(position - workspaces_.begin())];
    workspace.name = trimmed.toStdString();
    workspace.iconName = iconName.toStdString();
    workspace.colorName = colorName.toStdString();
    setWorkspaces(std::move(workspaces));
    saveWorkspaces();
}

void VaultSession::removeWorkspace(const UUID& id) {
    // The last workspace cannot be removed, so the list never becomes empty.
    if (busy_ || workspaces_.size() < 2) return;
    auto found = std::ranges::find(workspaces_, id, &Workspace::id);
    if (found == workspaces_.end()) return;
    const Workspace removed = *found;

    if (id == activeWorkspaceID_) {
        // With at least two workspaces another always exists; the active one is left before it
        // disappears.
        auto other = std::ranges::find_if(workspaces_, [&](const Workspace& w) { return w.id != id; });
        switchWorkspace(other->id);
    }
    std::vector<Workspace> workspaces = workspaces_;
    std::erase_if(workspaces, [&](const Workspace& w) { return w.id == id; });
    setWorkspaces(std::move(workspaces));
    saveWorkspaces();
    // Runs after the shortened list is saved, so sharingFolder compares only against the
    // workspaces that remain.
    trashRemovedFolder(removed);
}

void VaultSession::trashRemovedFolder(const Workspace& removed) {
    const fs::path folder = removed.path;
    const QString name = QString::fromStdString(removed.name);
    std::error_code error;
    // symlink_status counts a link itself as present; a path that is already gone ends quietly,
    // with no message.
    if (!fs::exists(fs::symlink_status(folder, error))) return;
    // A folder the program did not make for workspaces (the default vault), or one another workspace still uses,
    // stays where it is, as the confirmation said; that is no failure.
    if (!WorkspaceTrash::isWorkspaceFolder(folder) || WorkspaceTrash::sharingFolder(removed, workspaces_)) {
        emit hudRequested(name, QStringLiteral("Removed; its vault folder stays where it is"), hudSeconds);
        return;
    }
    try {
        WorkspaceTrash::moveToTrash(folder);
        emit hudRequested(name, QStringLiteral("Removed; its vault folder is in the Trash"), hudSeconds);
    } catch (const VaultError& failure) {
        setLastError(QString::fromUtf8(failure.what()));
    }
}

}  // namespace drovane
