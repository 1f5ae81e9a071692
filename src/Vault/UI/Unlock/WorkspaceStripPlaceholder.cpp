/*
 * Draws a dashed rounded outline, sized for the session's workspace count, with its accessible
 * name centred inside. Its size is fixed from sizeHint at construction and again each time the
 * session reports that the workspaces changed, so surrounding layouts follow the count.
 */
#include "UI/Unlock/WorkspaceStripPlaceholder.h"

#include <QFontMetrics>
#include <QPainter>

#include "Session/VaultSession.h"
#include "UI/Theme/Theme.h"

namespace drovane {

WorkspaceStripPlaceholder::WorkspaceStripPlaceholder(VaultSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setAccessibleName(QStringLiteral("Workspace switcher"));
    connect(&session_, &VaultSession::workspacesChanged, this, [this] {
        setFixedSize(sizeHint());
        update();
    });
    setFixedSize(sizeHint());
}

QSize WorkspaceStripPlaceholder::stripSize(int workspaces) {
    // One extra column beyond the workspaces. For example, 3 workspaces give 4 columns, a width of
    // 4*64 + 3*16 = 272, and a height of 44 + 6 plus one caption line.
    const int columns = workspaces + 1;
    return {columns * columnWidth + (columns - 1) * spacing,
            tileSize + tileToName + QFontMetrics(Theme::caption()).height()};
}

QSize WorkspaceStripPlaceholder::sizeHint() const { return stripSize(int(session_.workspaces().size())); }

void WorkspaceStripPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen dashes(Theme::tertiary(), 1);
    dashes.setDashPattern({4, 3});
    painter.setPen(dashes);
    // The half-point inset puts the 1-point pen's stroke inside the widget instead of half of it
    // being clipped at the edge.
    painter.drawPath(Theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12));
    painter.setFont(Theme::caption());
    painter.setPen(Theme::secondary());
    painter.drawText(rect(), Qt::AlignCenter, accessibleName());
}

}  // namespace drovane
