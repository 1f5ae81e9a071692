#include "Main/WorkspaceRemoval.h"

#include "Session/VaultSession.h"

namespace drovane {

QString WorkspaceRemoval::confirmationTitle(const QString& name) {
    return QStringLiteral("Remove \u201C") + name + QStringLiteral("\u201D from this computer?");
}

WorkspaceRemoval::WorkspaceRemoval(VaultSession& session, QObject* parent) : QObject(parent), session_(session) {}

QString WorkspaceRemoval::title() const {
    return confirmationTitle(removing_ ? QString::fromStdString(removing_->name) : QString());
}

void WorkspaceRemoval::request(const Workspace& workspace) {
    removing_ = workspace;
    emit removingChanged();
}

void WorkspaceRemoval::confirm() {
    if (!removing_) return;
    const UUID id = removing_->id;
    // Forgotten first: the removal republishes the list, and whoever redraws then sees nothing pending.
    removing_.reset();
    emit removingChanged();
    session_.removeWorkspace(id);
}

void WorkspaceRemoval::dismiss() {
    if (!removing_) return;
    removing_.reset();
    emit removingChanged();
}

}  // namespace drovane
