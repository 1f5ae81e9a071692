/*
 * Opens a confirmation box for the removal that WorkspaceRemoval has pending and reports the
 * outcome back to it: the action button confirms, and any other outcome dismisses. A box is found
 * again by its object name among the parent's direct children.
 */
#include "UI/Main/WorkspaceRemovalDialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "Main/WorkspaceRemoval.h"
#include "UI/Tips/Confirmation.h"

namespace drovane::WorkspaceRemovalDialog {

QMessageBox* open(WorkspaceRemoval& removal, QWidget* parent) {
    if (!removal.removing()) return nullptr;
    // A box with this name that is no longer visible doesn't count, so a fresh one is made.
    if (auto* shown = parent->findChild<QMessageBox*>(QStringLiteral("workspaceRemoval"), Qt::FindDirectChildrenOnly);
        shown && shown->isVisible())
        return shown;
    const Confirmation::Box made =
        Confirmation::make(parent, removal.title(), removal.pendingMessage(), removal.pendingActionTitle());
    QMessageBox* dialog = made.box;
    dialog->setObjectName(QStringLiteral("workspaceRemoval"));
    QPushButton* trash = made.action;
    QPointer<WorkspaceRemoval> pending(&removal);
    QObject::connect(dialog, &QDialog::finished, &removal, [dialog, trash, pending] {
        if (!pending) return;
        if (dialog->clickedButton() == trash)
            pending->confirm();
        else
            pending->dismiss();
    });
    dialog->open();
    return dialog;
}

}  // namespace drovane::WorkspaceRemovalDialog
