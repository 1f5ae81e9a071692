/*
 * Builds the rail as a fixed-width column: the dashed add button, then a stretch.
 * WorkspaceWidgets::rebuild puts one tile per workspace in the layout, and it runs again whenever
 * the session's list changes. A tile's remove control passes its workspace to the rail's
 * WorkspaceRemoval, whose change opens the confirmation dialog. The add button is disabled while
 * the session is busy.
 */
#include "UI/Main/WorkspaceRail.h"

#include <QMessageBox>
#include <QVBoxLayout>

#include "Main/WorkspaceRemoval.h"
#include "Session/VaultSession.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/Main/WorkspaceCards.h"
#include "UI/Main/WorkspaceRailTile.h"
#include "UI/Main/WorkspaceRemovalDialog.h"
#include "UI/Main/WorkspaceWidgets.h"
#include "UI/SideTip/SideTipController.h"

namespace drovane {

WorkspaceRail::WorkspaceRail(VaultSession& session, QWidget* parent)
    : QWidget(parent), session_(session), removal_(new WorkspaceRemoval(session, this)) {
    setFixedWidth(railWidth);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, topPadding, 0, bottomPadding);
    layout_->setSpacing(spacing);

    add_ = new DashedAddButton(40, 11, 14);
    add_->setAccessibleName(addTitle);
    SideTip::attach(add_, addTitle);
    layout_->addWidget(add_, 0, Qt::AlignHCenter);
    layout_->addStretch(1);
    connect(add_, &QAbstractButton::clicked, this,
            [this] { WorkspaceCards::create(add_, Placement::beside, session_); });

    connect(removal_, &WorkspaceRemoval::removingChanged, this,
            [this] { WorkspaceRemovalDialog::open(*removal_, this); });
    // A list change rebuilds every tile; a busy change only toggles the add button.
    connect(&session_, &VaultSession::workspacesChanged, this, &WorkspaceRail::rebuild);
    connect(&session_, &VaultSession::busyChanged, this, &WorkspaceRail::refresh);
    // The first build also calls refresh, so the add button starts in step with the session.
    rebuild();
}

QMessageBox* WorkspaceRail::removalDialog() const {
    // Looks only among the rail's direct children for the dialog named "workspaceRemoval".
    return findChild<QMessageBox*>(QStringLiteral("workspaceRemoval"), Qt::FindDirectChildrenOnly);
}

void WorkspaceRail::rebuild() {
    WorkspaceWidgets::rebuild(
        layout_, tiles_, session_.workspaces(),
        [this](const Workspace& workspace) {
            // Each tile's remove callback holds its own copy of the workspace, so a later rebuild
            // does not change what it asks to remove.
            return new WorkspaceRailTile(session_, workspace, [this, workspace] { removal_->request(workspace); });
        },
        Qt::AlignHCenter);
    refresh();
}

void WorkspaceRail::refresh() { add_->setEnabled(!session_.busy()); }

}  // namespace drovane
