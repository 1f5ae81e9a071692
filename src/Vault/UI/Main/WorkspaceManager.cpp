#include "UI/Main/WorkspaceManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include "Main/WorkspaceRemoval.h"
#include "Session/VaultSession.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Main/WorkspaceCards.h"
#include "UI/Main/WorkspaceRemovalDialog.h"
#include "UI/Main/WorkspaceRow.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"

namespace drovane {

WorkspaceManager::WorkspaceManager(VaultSession& session, QWidget* parent)
    : QWidget(parent), session_(session), removal_(new WorkspaceRemoval(session, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QLabel(title);
    heading->setFont(Theme::headline());
    layout->addWidget(heading);

    auto* group = new QWidget;
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(10);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(10);
    groupLayout->addLayout(rowsLayout_);
    groupLayout->addWidget(new Divider);
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    groupLayout->addLayout(addRow);
    layout->addWidget(new Card(12, std::nullopt, false, group));
    // The first rows join the Tab chain before the button does, so they come before it.
    buildRows();
    add_ = new PillButton(QStringLiteral("Add workspace"), Codicon::add, PillKind::secondary, true);
    addRow->addWidget(add_);

    connect(add_, &QAbstractButton::clicked, this,
            [this] { WorkspaceCards::create(add_, Placement::below, session_); });
    connect(removal_, &WorkspaceRemoval::removingChanged, this,
            [this] { WorkspaceRemovalDialog::open(*removal_, this); });
    connect(&session_, &VaultSession::workspacesChanged, this, &WorkspaceManager::rebuild);
    connect(&session_, &VaultSession::busyChanged, this, &WorkspaceManager::refresh);
    refresh();
}

QMessageBox* WorkspaceManager::removalDialog() const {
    return findChild<QMessageBox*>(QStringLiteral("workspaceRemoval"), Qt::FindDirectChildrenOnly);
}

void WorkspaceManager::rebuild() {
    buildRows();
    placeRowsInTabOrder();
    refresh();
}

void WorkspaceManager::buildRows() {
    for (QWidget* old : built_) {
        rowsLayout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    built_.clear();
    rows_.clear();
    for (const Workspace& workspace : session_.workspaces()) {
        if (!rows_.empty()) {
            auto* divider = new Divider;
            rowsLayout_->addWidget(divider);
            divider->show();
            built_.push_back(divider);
        }
        auto* row = new WorkspaceRow(session_, workspace, [this, workspace] { removal_->request(workspace); });
        rowsLayout_->addWidget(row);
        built_.push_back(row);
        // Shown now, not at the next turn as a layout would, so the new size holds at once.
        row->show();
        rows_.push_back(row);
    }
    rowsLayout_->activate();
}

// Rows made again join the end of their window's Tab chain, after the whole page: they go just before the button,
// in their order. (Qt leaves an order it finds already right, counting round from the end of the chain to its
// start, so this cannot order the first rows while the manager is a window of its own: they are made first.)
void WorkspaceManager::placeRowsInTabOrder() {
    QWidget* previous = add_;
    for (WorkspaceRow* row : rows_)
        for (QWidget* control : row->controls()) {
            setTabOrder(previous, control);
            previous = control;
        }
    setTabOrder(previous, add_);
}

void WorkspaceManager::refresh() { add_->setEnabled(!session_.busy()); }

}  // namespace drovane
