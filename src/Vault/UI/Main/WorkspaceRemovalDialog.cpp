#include "UI/Main/WorkspaceRemovalDialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "Main/WorkspaceRemoval.h"

namespace drovane::WorkspaceRemovalDialog {

QMessageBox* open(WorkspaceRemoval& removal, QWidget* parent) {
    if (!removal.removing()) return nullptr;
    if (auto* shown = parent->findChild<QMessageBox*>(QStringLiteral("workspaceRemoval"), Qt::FindDirectChildrenOnly);
        shown && shown->isVisible())
        return shown;
    auto* dialog = new QMessageBox(parent);
    dialog->setObjectName(QStringLiteral("workspaceRemoval"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setText(removal.title());
    dialog->setInformativeText(removal.pendingMessage());
    QPushButton* trash = dialog->addButton(removal.pendingActionTitle(), QMessageBox::DestructiveRole);
    dialog->addButton(QMessageBox::Cancel);
    dialog->setDefaultButton(QMessageBox::Cancel);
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
