/*
 * Decides whether a path is a workspace folder by lexical comparison with
 * AppIdentity::workspacesURL(), finds other workspaces naming the same folder on disk, and moves a
 * folder to the Trash through QFile. moveToTrash repeats the isWorkspaceFolder check itself before
 * touching anything.
 */
#include "Session/WorkspaceTrash.h"

#include <QFile>
#include <QString>

#include "AppIdentity.h"
#include "VaultError.h"

namespace fs = std::filesystem;

namespace drovane::WorkspaceTrash {

namespace {

// The path without "." and ".." steps, doubled separators or a trailing separator.
fs::path normalised(const fs::path& path) {
    fs::path result = path.lexically_normal();
    // "/a/b/" normalises to "/a/b/" with an empty file name and becomes "/a/b"; the root "/" is
    // left as it is.
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

}  // namespace

bool isWorkspaceFolder(const fs::path& folder) {
    const fs::path candidate = normalised(folder);
    const fs::path name = candidate.filename();
    // With workspaces at "/w": "/w/x.vault" passes, "/w/x/y" fails (its parent is "/w/x"), and
    // "/w/../x" normalises to "/x" and fails.
    return candidate.is_absolute() && !name.empty() && name != "." && name != ".." &&
           candidate.parent_path() == normalised(AppIdentity::workspacesURL());
}

std::optional<Workspace> sharingFolder(const Workspace& removed, const std::vector<Workspace>& workspaces) {
    std::error_code error;
    for (const Workspace& other : workspaces)
        if (other.id != removed.id && fs::equivalent(removed.path, other.path, error)) return other;
    return std::nullopt;
}

fs::path moveToTrash(const fs::path& folder) {
    if (!isWorkspaceFolder(folder))
        throw VaultError::io("Only vault folders inside " + AppIdentity::workspacesURL().string() +
                             " are moved to the Trash; " + folder.string() + " was left where it is.");
    // decodeName turns the local 8-bit path into the QString QFile needs.
    QFile file(QFile::decodeName(QByteArray::fromStdString(normalised(folder).string())));
    if (!file.moveToTrash()) {
        QString reason = file.errorString();
        if (reason.isEmpty()) reason = QStringLiteral("the Trash could not be used");
        throw VaultError::io("moveToTrash: " + reason.toStdString());
    }
    // After a successful moveToTrash, QFile's fileName() is the item's new place in the Trash.
    return fs::path(QFile::encodeName(file.fileName()).toStdString());
}

}  // namespace drovane::WorkspaceTrash
