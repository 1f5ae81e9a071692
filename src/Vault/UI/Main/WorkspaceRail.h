#pragma once
// The narrow column at the left of the unlocked main window: one WorkspaceRailTile per workspace of the session in
// its order, then the dashed add button (40 points, corners 11, side tip "New workspace"), from the top down, 12
// points apart, 4 points in at the top; 60 points wide, as tall as it is given, without scrolling. The add button
// opens the "New workspace" card beside it and is disabled while the session is busy. A tile's "Remove from this
// computer…" asks for the confirmation of that workspace's removal. The tiles are rebuilt whenever the session's
// list changes. Main thread only.

#include <QWidget>
#include <vector>

class QMessageBox;
class QVBoxLayout;

namespace drovane {

class DashedAddButton;
class VaultSession;
class WorkspaceRailTile;
class WorkspaceRemoval;

class WorkspaceRail : public QWidget {
    Q_OBJECT
  public:
    static constexpr int railWidth = 60;
    static constexpr int spacing = 12;
    static constexpr int topPadding = 4;
    static constexpr int bottomPadding = 12;
    static inline const QString addTitle = QStringLiteral("New workspace");

    // `session` must outlive the rail.
    explicit WorkspaceRail(VaultSession& session, QWidget* parent = nullptr);

    const std::vector<WorkspaceRailTile*>& tiles() const { return tiles_; }
    DashedAddButton* addButton() const { return add_; }
    WorkspaceRemoval& removal() const { return *removal_; }
    // The open removal confirmation, or null.
    QMessageBox* removalDialog() const;

  private:
    void rebuild();
    void refresh();

    VaultSession& session_;
    WorkspaceRemoval* removal_;
    QVBoxLayout* layout_;
    std::vector<WorkspaceRailTile*> tiles_;
    DashedAddButton* add_;
};

}  // namespace drovane
