#pragma once
// The "Workspaces" section of the settings window's Vault page: a titled group holding one WorkspaceRow per
// workspace of the session in its order, then the compact pill "Add workspace" at the trailing edge, which opens
// the "New workspace" card below itself and is disabled while the session is busy. A row's remove control asks for
// the confirmation of exactly that row's workspace's removal (a copy taken when the row was made, so a list redrawn
// meanwhile changes nothing). The rows are rebuilt whenever the session's list changes. It keeps no workspace data
// of its own. Tab goes through the rows in their order, then to "Add workspace". Main thread only.

#include <QWidget>
#include <vector>

class QMessageBox;
class QVBoxLayout;

namespace drovane {

class PillButton;
class VaultSession;
class WorkspaceRemoval;
class WorkspaceRow;

class WorkspaceManager : public QWidget {
    Q_OBJECT
  public:
    static inline const QString title = QStringLiteral("Workspaces");

    // `session` must outlive the manager.
    explicit WorkspaceManager(VaultSession& session, QWidget* parent = nullptr);

    const std::vector<WorkspaceRow*>& rows() const { return rows_; }
    PillButton* addButton() const { return add_; }
    WorkspaceRemoval& removal() const { return *removal_; }
    // The open removal confirmation, or null.
    QMessageBox* removalDialog() const;

  private:
    void rebuild();
    void buildRows();
    void placeRowsInTabOrder();
    void refresh();

    VaultSession& session_;
    WorkspaceRemoval* removal_;
    QVBoxLayout* rowsLayout_;
    std::vector<QWidget*> built_;  // the rows and the dividers between them
    std::vector<WorkspaceRow*> rows_;
    PillButton* add_ = nullptr;
};

}  // namespace drovane
