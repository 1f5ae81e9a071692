#include "Main/WorkspaceRemoval.h"

#include "Main/ActionFailures.h"
#include "Session/VaultSession.h"
#include "Session/WorkspaceTrash.h"

namespace drovane {

QString WorkspaceRemoval::confirmationTitle(const QString& name) {
    return QStringLiteral("Remove \u201C") + name + QStringLiteral("\u201D from this computer?");
}

WorkspaceRemoval::WorkspaceRemoval(VaultSession& session, QObject* parent) : QObject(parent), session_(session) {}

bool WorkspaceRemoval::trashesFolder(const Workspace& removed, const std::vector<Workspace>& workspaces) {
    return WorkspaceTrash::isWorkspaceFolder(removed.path) && !WorkspaceTrash::sharingFolder(removed, workspaces);
}

QString WorkspaceRemoval::keepingMessage(const Workspace& removed, const std::vector<Workspace>& workspaces) {
    const QString untouched = QStringLiteral(" Copies on your sync target and other computers are not touched.");
    if (std::optional<Workspace> sharing = WorkspaceTrash::sharingFolder(removed, workspaces))
        return QStringLiteral("Its vault folder stays where it is: the workspace \u201C") +
               QString::fromStdString(sharing->name) + QStringLiteral("\u201D uses it too.") + untouched;
    return QStringLiteral("Its vault folder stays where it is (") + QString::fromStdString(removed.path) +
           QStringLiteral(").") + untouched;
}

QString WorkspaceRemoval::pendingMessage() const {
    if (!removing_) return message;
    return trashesFolder(*removing_, session_.workspaces()) ? message
                                                            : keepingMessage(*removing_, session_.workspaces());
}

QString WorkspaceRemoval::pendingActionTitle() const {
    if (!removing_) return actionTitle;
    return trashesFolder(*removing_, session_.workspaces()) ? actionTitle : keepingActionTitle;
}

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
    const auto naming = ActionFailures::of(session_).begin(QStringLiteral("remove the workspace"),
                                                           QString::fromStdString(removing_->name));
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
