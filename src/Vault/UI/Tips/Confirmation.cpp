#include "UI/Tips/Confirmation.h"

#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>

#include "UI/Theme/Theme.h"

namespace drovane::Confirmation {

Box make(QWidget* parent, const QString& question, const QString& message, const QString& actionTitle) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(question);
    box->setInformativeText(message);
    QPushButton* action = box->addButton(actionTitle, QMessageBox::DestructiveRole);
    // The style would give Cancel a red stop sign and the destructive button nothing: the red belongs to the action.
    QPalette danger = action->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        danger.setColor(group, QPalette::Button, Theme::redFill());
        danger.setColor(group, QPalette::ButtonText, Qt::white);
    }
    action->setPalette(danger);
    action->setIcon(QIcon());
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setIcon(QIcon());
    box->setDefaultButton(cancel);
    return {box, action};
}

}  // namespace drovane::Confirmation
