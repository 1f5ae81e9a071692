/*
 * A horizontal row for one workspace. refresh runs once at construction and again on the session's
 * active-workspace and busy signals. It picks the Open caption or the Open pill, shows the remove
 * button only when removal is allowed for the current count, and disables Open and remove while
 * busy. The row keeps a copy of the workspace, so its name, look and id are fixed from
 * construction.
 */
#include "UI/Main/WorkspaceRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "Main/WorkspaceLook.h"
#include "Main/WorkspaceRemoval.h"
#include "Session/VaultSession.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Main/LookTileButton.h"
#include "UI/Main/WorkspaceCards.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {

WorkspaceRow::WorkspaceRow(VaultSession& session, const Workspace& workspace, std::function<void()> onRemove,
                           QWidget* parent)
    : QWidget(parent), session_(session), workspace_(workspace), onRemove_(std::move(onRemove)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    look_ = new LookTileButton(WorkspaceLook::iconName(workspace_), WorkspaceLook::colorName(workspace_), tileSize);
    const QString name = QString::fromStdString(workspace_.name);
    look_->setToolTip(tileHelp);
    // For a workspace named Home this reads "Rename and change look of Home", so each row's tile
    // is told apart by assistive technology.
    look_->setAccessibleName(tileHelp + QStringLiteral(" of ") + name);
    layout->addWidget(look_, 0, Qt::AlignVCenter);

    name_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter);
    name_->setFont(Theme::body());
    name_->setText(QString::fromStdString(workspace_.name));
    // The accessible name is the full name, even when the label shows it cut short.
    name_->setAccessibleName(name_->text());
    // Stretch factor 1 gives the name all the width left over by the fixed-size controls.
    layout->addWidget(name_, 1, Qt::AlignVCenter);
    // The flexible space before the controls: at least 8 points (the name takes the rest).
    layout->addSpacing(8);

    openCaption_ = new QLabel(QStringLiteral("Open"));
    openCaption_->setFont(Theme::caption());
    layout->addWidget(openCaption_, 0, Qt::AlignVCenter);
    open_ = new PillButton(QStringLiteral("Open"), Codicon::arrowRight, PillKind::secondary, true);
    open_->setAccessibleName(QStringLiteral("Open ") + name);
    layout->addWidget(open_, 0, Qt::AlignVCenter);

    remove_ = new IconButton(Codicon::trash, WorkspaceRemoval::buttonHelp, PillKind::ghost, 24);
    remove_->setAccessibleName(QStringLiteral("Remove ") + name + QStringLiteral(" from this computer"));
    layout->addWidget(remove_, 0, Qt::AlignVCenter);

    // refresh never disables the look button, so the edit card still opens while the session is
    // busy.
    connect(look_, &QAbstractButton::clicked, this,
            [this] { WorkspaceCards::edit(workspace_, look_, Placement::below, session_); });
    connect(open_, &QAbstractButton::clicked, this, [this] { session_.switchWorkspace(workspace_.id); });
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        if (onRemove_) onRemove_();
    });
    connect(&session_, &VaultSession::activeWorkspaceIDChanged, this, &WorkspaceRow::refresh);
    connect(&session_, &VaultSession::busyChanged, this, &WorkspaceRow::refresh);
    applyColours();
    refresh();
}

std::vector<QWidget*> WorkspaceRow::controls() const { return {look_, open_, remove_}; }

void WorkspaceRow::applyColours() {
    name_->setColor(&Theme::primary);
    Theme::setTextColor(openCaption_, &Theme::secondary);
}

void WorkspaceRow::refresh() {
    const bool active = WorkspaceLook::isActive(workspace_, session_.activeWorkspaceID());
    const bool idle = !session_.busy();
    openCaption_->setVisible(active);
    open_->setVisible(!active);
    open_->setEnabled(idle);
    // The count is read at each refresh.
    remove_->setVisible(WorkspaceLook::canRemove(session_.workspaces().size()));
    remove_->setEnabled(idle);
}

}  // namespace drovane
