/*
 * A clickable tile for one workspace. It paints the workspace's look at an opacity and an active
 * mark beside it, both driven by the owned activeLevel_ animation, which runs from 0 to 1,
 * together with the hover level from AnimatedButton. The session's active-workspace and busy
 * signals both lead to refresh, which re-enables the tile, tells assistive technology the
 * selection may have changed, and retargets the animation. A click switches the session to the
 * copied workspace id. The context menu is built afresh on every opening, so whether removal is
 * offered follows the workspace count at that moment.
 */
#include "UI/Main/WorkspaceRailTile.h"

#include <QContextMenuEvent>
#include <QPainter>

#include "Main/WorkspaceLook.h"
#include "Main/WorkspaceRemoval.h"
#include "Session/VaultSession.h"
#include "UI/Look/LookTile.h"
#include "UI/Main/WorkspaceCards.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/HoverAfterPopup.h"
#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/Theme.h"

namespace drovane {

WorkspaceRailTile::WorkspaceRailTile(VaultSession& session, const Workspace& workspace, std::function<void()> onRemove,
                                     QWidget* parent)
    : AnimatedButton(parent), session_(session), workspace_(workspace), onRemove_(std::move(onRemove)) {
    // Before anything names or sizes the tile: an interface asked for without the factory is kept for good.
    AccessibleChoice::installFactory();
    // sizeHint is 60 by 40, fixed so a layout cannot stretch it; the 40-point square sits centred
    // inside the 60-point width.
    setFixedSize(sizeHint());
    const QString name = QString::fromStdString(workspace_.name);
    setAccessibleName(name);
    SideTip::attach(this, name);
    // The animation is a child of the tile, and each step repaints it through update().
    activeLevel_ = new LevelAnimation(this, activeMilliseconds, [this] { update(); });
    // The first drawing shows the state as it is; only later changes animate.
    if (isActive()) {
        activeLevel_->animateTo(1);
        activeLevel_->setCurrentTime(activeMilliseconds);
    }
    // workspace_ is a copy taken at construction, so the id switched to is the one the tile was
    // made for.
    connect(this, &QAbstractButton::clicked, this, [this] { session_.switchWorkspace(workspace_.id); });
    connect(&session_, &VaultSession::activeWorkspaceIDChanged, this, &WorkspaceRailTile::refresh);
    connect(&session_, &VaultSession::busyChanged, this, &WorkspaceRailTile::refresh);
    refresh();
}

bool WorkspaceRailTile::isActive() const { return WorkspaceLook::isActive(workspace_, session_.activeWorkspaceID()); }

void WorkspaceRailTile::refresh() {
    setEnabled(!session_.busy());
    AccessibleChoice::notifySelectionChanged(this);
    activeLevel_->animateTo(isActive() ? 1 : 0);
}

// The tile's opacity comes from both the active level and the hover level, so hovering an inactive
// tile raises it while the active state is unchanged.
double WorkspaceRailTile::opacity() const { return WorkspaceLook::railOpacity(activeLevel_->level(), hoverLevel()); }

// The mark grows with the level: halfway through the animation, level 0.5 gives 22 * 0.5 = 11
// points.
double WorkspaceRailTile::currentMarkHeight() const { return markHeight * activeLevel_->level(); }

QSize WorkspaceRailTile::sizeHint() const { return {railWidth, int(tileSize)}; }

// (60 - 40) / 2 = 10 points in from the left and flush with the top, giving a 40-point square.
QRectF WorkspaceRailTile::tileRect() const { return {(railWidth - tileSize) / 2, 0, tileSize, tileSize}; }

// Only presses inside the square count, not the 10-point margins where the mark is drawn.
bool WorkspaceRailTile::hitButton(const QPoint& pos) const { return tileRect().contains(pos); }

void WorkspaceRailTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF tile = tileRect();
    painter.setOpacity(opacity());
    LookTile::paintLook(painter, tile, WorkspaceLook::iconName(workspace_), WorkspaceLook::colorName(workspace_));
    // The opacity applies only to the look; the mark and the focus ring are drawn fully opaque.
    painter.setOpacity(1);
    if (const double height = currentMarkHeight(); height > 0) {
        // The left edge sits 7 points left of the tile, at x = 3, so the 3-point mark spans x 3 to
        // 6, centred vertically on the tile; a corner radius of 1.5 rounds both ends into a
        // capsule.
        const QRectF mark(tile.left() - markOffset, tile.center().y() - height / 2, markWidth, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::primary(), 0.8));
        painter.drawRoundedRect(mark, markWidth / 2, markWidth / 2);
    }
    paintFocusRing(painter, Theme::continuousRoundedRect(tile, tileSize * Theme::tileCornerFraction));
}

QMenu* WorkspaceRailTile::makeContextMenu() {
    auto* menu = new QMenu(this);
    menu->addAction(editTitle, this, [this] { WorkspaceCards::edit(workspace_, this, Placement::beside, session_); });
    // The count is read each time the menu is made, so the remove action disappears once only one
    // workspace is left.
    if (WorkspaceLook::canRemove(session_.workspaces().size())) {
        menu->addSeparator();
        menu->addAction(WorkspaceRemoval::menuTitle, this, [this] {
            // With an empty onRemove_ the action does nothing.
            if (onRemove_) onRemove_();
        });
    }
    return menu;
}

void WorkspaceRailTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu();
    // A new menu is made for every opening, and this attribute deletes it when it closes so menus
    // don't pile up on the tile.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    // The shared side-tip controller is told to hold off while the menu exists, so no side tip
    // shows over the open menu.
    SideTipController::shared().holdOffWhile(menu);
    HoverAfterPopup::follow(menu, this);
}

}  // namespace drovane
