#include "UI/Main/WorkspaceStrip.h"

#include <QHBoxLayout>

#include "Session/VaultSession.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/Main/WorkspaceCards.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/Main/WorkspaceWidgets.h"
#include "UI/Theme/Theme.h"

namespace drovane {

WorkspaceStrip::WorkspaceStrip(VaultSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setAccessibleName(QStringLiteral("Workspaces"));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    new_ = new DashedAddButton(WorkspaceStripTile::tileSize, WorkspaceStripTile::tileSize * Theme::tileCornerFraction,
                               15, QStringLiteral("New"), WorkspaceStripTile::columnWidth);
    new_->setAccessibleName(QStringLiteral("New workspace"));
    // The "New" face lines up with the tiles, which keep room for their ring above them.
    auto* newHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(newHolder);
    holderLayout->setContentsMargins(0, int(WorkspaceStripTile::ringOutset), 0, 0);
    holderLayout->addWidget(new_);
    layout_->addWidget(newHolder, 0, Qt::AlignTop);
    connect(new_, &QAbstractButton::clicked, this,
            [this] { WorkspaceCards::create(new_, Placement::below, session_); });

    connect(&session_, &VaultSession::workspacesChanged, this, &WorkspaceStrip::rebuild);
    connect(&session_, &VaultSession::busyChanged, this, &WorkspaceStrip::refresh);
    rebuild();
}

void WorkspaceStrip::rebuild() {
    WorkspaceWidgets::rebuild(
        layout_, tiles_, session_.workspaces(),
        [this](const Workspace& workspace) { return new WorkspaceStripTile(session_, workspace); }, Qt::AlignTop);
    refresh();
}

void WorkspaceStrip::refresh() { new_->setEnabled(!session_.busy()); }

}  // namespace drovane
