#pragma once
// Stands where the workspace switcher goes at the top of the lock screen until the switcher is built: a dashed
// outline of the switcher's size (a 64-point column per workspace and one for "New", 16 points apart, tiles of 44
// points over a caption line) saying "Workspace switcher". It follows the number of workspaces and does nothing
// when clicked.

#include <QWidget>

namespace drovane {

class VaultSession;

class WorkspaceStripPlaceholder : public QWidget {
    Q_OBJECT
  public:
    static constexpr int columnWidth = 64;
    static constexpr int spacing = 16;
    static constexpr int tileSize = 44;
    static constexpr int tileToName = 6;

    // `session` must outlive the placeholder.
    explicit WorkspaceStripPlaceholder(VaultSession& session, QWidget* parent = nullptr);

    // The switcher's size for `workspaces` workspaces.
    static QSize stripSize(int workspaces);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    VaultSession& session_;
};

}  // namespace drovane
