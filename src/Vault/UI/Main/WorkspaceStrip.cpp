#include "UI/Main/WorkspaceStrip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <algorithm>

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
    new_->installEventFilter(this);
    connect(new_, &QAbstractButton::clicked, this,
            [this] { WorkspaceCards::create(new_, Placement::below, session_); });

    connect(&session_, &VaultSession::workspacesChanged, this, &WorkspaceStrip::rebuild);
    connect(&session_, &VaultSession::busyChanged, this, &WorkspaceStrip::refresh);
    rebuild();
}

void WorkspaceStrip::rebuild() {
    WorkspaceWidgets::rebuild(
        layout_, tiles_, session_.workspaces(),
        [this](const Workspace& workspace) {
            auto* tile = new WorkspaceStripTile(session_, workspace);
            tile->installEventFilter(this);
            return tile;
        },
        Qt::AlignTop);
    orderTabChain();
    refresh();
}

void WorkspaceStrip::orderTabChain() {
    // Tiles are made after "New" and join the Tab chain after it; Tab goes through them in the strip's order, then
    // "New". Qt orders a widget's chain by its children again when it moves into another window, so this is done
    // again when the strip is shown.
    const std::vector<QAbstractButton*> row = stops();
    for (size_t i = 1; i < row.size(); ++i) QWidget::setTabOrder(row[i - 1], row[i]);
}

void WorkspaceStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    orderTabChain();
}

std::vector<QAbstractButton*> WorkspaceStrip::stops() const {
    std::vector<QAbstractButton*> stops(tiles_.begin(), tiles_.end());
    stops.push_back(new_);
    return stops;
}

bool WorkspaceStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return QWidget::eventFilter(watched, event);
    // Left and Right walk the tiles and "New" as the Tab chain does, stopping at either end.
    const std::vector<QAbstractButton*> row = stops();
    const auto at = std::find(row.begin(), row.end(), watched);
    if (at == row.end()) return false;
    const auto next = key->key() == Qt::Key_Left ? (at == row.begin() ? at : at - 1) : (at + 1 == row.end() ? at : at + 1);
    (*next)->setFocus(key->key() == Qt::Key_Left ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void WorkspaceStrip::refresh() { new_->setEnabled(!session_.busy()); }

}  // namespace drovane
