#pragma once
// The row of workspaces at the top of the lock screen, so the user can pick the workspace to unlock, or make a new
// one, before typing a master password: one WorkspaceStripTile per workspace in the session's order, then the
// dashed "New" tile (44 points, corners 12.32, the caption "New"), 16 points apart and aligned at their tops. "New"
// opens the "New workspace" card below it and is disabled while the session is busy. No padding of its own beyond
// the ring's outset at the top (WorkspaceStripTile::ringOutset). Rebuilt whenever the session's list changes; it
// neither scrolls nor wraps. Every tile and "New" is a stop of the Tab chain, and Left and Right move between them.
// Main thread only.

#include <QWidget>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace drovane {

class DashedAddButton;
class VaultSession;
class WorkspaceStripTile;

class WorkspaceStrip : public QWidget {
    Q_OBJECT
  public:
    static constexpr int spacing = 16;

    // `session` must outlive the strip.
    explicit WorkspaceStrip(VaultSession& session, QWidget* parent = nullptr);

    const std::vector<WorkspaceStripTile*>& tiles() const { return tiles_; }
    DashedAddButton* newButton() const { return new_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The tiles and "New", left to right.
    std::vector<QAbstractButton*> stops() const;
    void rebuild();
    void orderTabChain();
    void refresh();

    VaultSession& session_;
    QHBoxLayout* layout_;
    std::vector<WorkspaceStripTile*> tiles_;
    DashedAddButton* new_;
};

}  // namespace drovane
