#pragma once
// One workspace on the lock screen's strip: a plain button holding the workspace's look as a 44-point tile, its name
// 6 points below in the caption font on one line, primary when active and secondary otherwise. The button is 64
// points wide, wider for a name that needs it, up to `widestColumn`; a name longer still is cut short with an
// ellipsis and reads whole in the button's tooltip. The active tile carries the accent ring, 2 points wide, 4 points
// outside the tile (corners 16.32), drawn at once when it becomes active; an inactive one is drawn at 0.7. The ring's
// outset lies inside the button, so the tile itself starts `ringOutset` points below the button's top. Pressing it
// switches to the workspace; disabled while the session is busy. No hover effect or context menu. Main thread only.

#include "Session/Workspace.h"
#include "UI/Accessibility/AccessibleChoice.h"
#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class VaultSession;

class WorkspaceStripTile : public AnimatedButton, public AccessibleChoiceOwner {
    Q_OBJECT
  public:
    static constexpr int columnWidth = 64;
    static constexpr int widestColumn = 96;
    static constexpr double tileSize = 44;
    static constexpr double ringOutset = 4;
    static constexpr double ringWidth = 2;
    static constexpr int nameGap = 6;

    // `session` must outlive the tile.
    WorkspaceStripTile(VaultSession& session, const Workspace& workspace, QWidget* parent = nullptr);

    const Workspace& workspace() const { return workspace_; }
    bool isActive() const;
    bool isCurrentChoice() const override { return isActive(); }
    double opacity() const;
    // The name as drawn (elided to the widest column).
    QString shownName() const;
    QColor nameColor() const;
    QRectF tileRect() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    VaultSession& session_;
    Workspace workspace_;
};

}  // namespace drovane
