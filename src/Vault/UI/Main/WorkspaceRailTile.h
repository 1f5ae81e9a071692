#pragma once
// One workspace in the rail: its look as a 40-point tile, centred in the rail's 60-point width, with the active
// mark (a capsule of primary at 0.8, 3 points wide and 22 tall while active, none otherwise) standing 7 points left
// of the tile. The tile is fully opaque when active or under the pointer, else at 0.62; the mark and the opacity
// follow the active state ease-out over 0.15 s and the pointer over 0.12 s.
//
// Pressing it switches to the workspace; its side tip and accessible name are the workspace's name; it is disabled
// while the session is busy (and then offers no context menu either). Its context menu: "Rename and change look…"
// (the edit card beside the tile) and, while another workspace exists, a separator and "Remove from this
// computer…", which calls onRemove. Main thread only.

#include <QMenu>
#include <functional>

#include "Session/Workspace.h"
#include "UI/Accessibility/AccessibleChoice.h"
#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class LevelAnimation;
class VaultSession;

class WorkspaceRailTile : public AnimatedButton, public AccessibleChoiceOwner {
    Q_OBJECT
  public:
    static constexpr int railWidth = 60;
    static constexpr double tileSize = 40;
    static constexpr double markWidth = 3;
    static constexpr double markHeight = 22;
    static constexpr double markOffset = 7;
    static constexpr int activeMilliseconds = 150;
    static inline const QString editTitle = QStringLiteral("Rename and change look\u2026");

    // `session` must outlive the tile.
    WorkspaceRailTile(VaultSession& session, const Workspace& workspace, std::function<void()> onRemove,
                      QWidget* parent = nullptr);

    const Workspace& workspace() const { return workspace_; }
    bool isActive() const;
    bool isCurrentChoice() const override { return isActive(); }
    // What is drawn now: the tile's opacity and the mark's height (between values while animating).
    double opacity() const;
    double currentMarkHeight() const;
    QRectF tileRect() const;

    // The context menu as it would open now (the caller owns it).
    QMenu* makeContextMenu();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    void refresh();

    VaultSession& session_;
    Workspace workspace_;
    std::function<void()> onRemove_;
    LevelAnimation* activeLevel_;
};

}  // namespace drovane
