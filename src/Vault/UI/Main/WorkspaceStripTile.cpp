/*
 * A button for one workspace, drawn by hand as the look tile, an accent ring when active, and the
 * name below, all at the strip opacity. Its size is fixed once in the constructor from the
 * caption-font width of the name, and shownName elides to 96 points so the text always fits.
 * refresh only updates enabled state, notifies assistive technology and repaints, because the
 * active state is read again at paint time.
 */
#include "UI/Main/WorkspaceStripTile.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Main/WorkspaceLook.h"
#include "Session/VaultSession.h"
#include "UI/Look/LookTile.h"
#include "UI/Theme/Theme.h"

namespace drovane {

WorkspaceStripTile::WorkspaceStripTile(VaultSession& session, const Workspace& workspace, QWidget* parent)
    : AnimatedButton(parent), session_(session), workspace_(workspace) {
    // Before anything names or sizes the tile: an interface asked for without the factory is kept for good.
    AccessibleChoice::installFactory();
    // The size is fixed from the name at construction.
    setFixedSize(sizeHint());
    setAccessibleName(QString::fromStdString(workspace_.name));
    // The tooltip is set only when the name had to be elided.
    if (shownName() != QString::fromStdString(workspace_.name)) setToolTip(QString::fromStdString(workspace_.name));
    connect(this, &QAbstractButton::clicked, this, [this] { session_.switchWorkspace(workspace_.id); });
    connect(&session_, &VaultSession::activeWorkspaceIDChanged, this, &WorkspaceStripTile::refresh);
    connect(&session_, &VaultSession::busyChanged, this, &WorkspaceStripTile::refresh);
    refresh();
}

bool WorkspaceStripTile::isActive() const { return WorkspaceLook::isActive(workspace_, session_.activeWorkspaceID()); }

double WorkspaceStripTile::opacity() const { return WorkspaceLook::stripOpacity(isActive()); }

QString WorkspaceStripTile::shownName() const {
    const QString name = QString::fromStdString(workspace_.name);
    // A name that fits is returned unchanged, without an elision pass.
    if (QFontMetricsF(Theme::caption()).horizontalAdvance(name) <= widestColumn) return name;
    return QFontMetrics(Theme::caption()).elidedText(name, Qt::ElideRight, widestColumn);
}

QColor WorkspaceStripTile::nameColor() const { return isActive() ? Theme::primary() : Theme::secondary(); }

// The tile is centred in the button's width, with its top 4 points down to leave room for the
// ring.
QRectF WorkspaceStripTile::tileRect() const { return {(width() - tileSize) / 2, ringOutset, tileSize, tileSize}; }

QSize WorkspaceStripTile::sizeHint() const {
    // Whole points up from the exact advance, so a name that fits is never cut by a rounding.
    const int name = int(std::ceil(QFontMetricsF(Theme::caption()).horizontalAdvance(shownName())));
    // Worked widths: an advance of 30.2 rounds up to 31 and is widened to 64; 80 stays 80; a
    // longer name is already elided to at most 96, and the clamp caps it there. The height is 4 +
    // 44 + 6 plus one caption line.
    return {std::clamp(name, columnWidth, widestColumn),
            int(ringOutset + tileSize) + nameGap + QFontMetrics(Theme::caption()).height()};
}

void WorkspaceStripTile::refresh() {
    setEnabled(!session_.busy());
    AccessibleChoice::notifySelectionChanged(this);
    update();
}

void WorkspaceStripTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity());
    const QRectF tile = tileRect();
    LookTile::paintLook(painter, tile, WorkspaceLook::iconName(workspace_), WorkspaceLook::colorName(workspace_));
    const double tileRadius = tileSize * Theme::tileCornerFraction;
    if (isActive()) {
        // A pen strokes centred on its path, so drawing the path half a pen width in keeps the
        // 2-point stroke inside the ring rectangle. The outer edge then lies 4 points outside the
        // tile, with the corner radius grown by the outset less that half width.
        const double inset = ringWidth / 2;
        const QRectF ring = tile.adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
        painter.setPen(QPen(Theme::accentColor(), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            Theme::continuousRoundedRect(ring.adjusted(inset, inset, -inset, -inset), tileRadius + ringOutset - inset));
    }
    painter.setFont(Theme::caption());
    painter.setPen(nameColor());
    // The name's line starts 6 points below the tile and spans the full button width.
    const QRectF line(0, tile.bottom() + nameGap, width(), height() - tile.bottom() - nameGap);
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, shownName());
    // Opacity is reset so the focus ring is never faded.
    painter.setOpacity(1);
    paintFocusRing(painter, Theme::continuousRoundedRect(tile, tileRadius));
}

}  // namespace drovane
