#pragma once
// One workspace in the settings' manager, its parts 12 points apart and centred vertically: the look as a 26-point
// tile button (tooltip "Rename and change look"; opens the edit card below it, also while the session is busy), the
// name on one line (cut short with an ellipsis), a flexible space, then for the active workspace the caption "Open"
// and for any other the compact pill "Open" that switches to it, and, while another workspace exists, the ghost
// trash button "Remove from this computer" (24 points) that calls onRemove. Open and remove are disabled while the
// session is busy. Main thread only.

#include <QWidget>
#include <functional>
#include <vector>

#include "Session/Workspace.h"

class QLabel;

namespace drovane {

class ElidedLabel;
class IconButton;
class LookTileButton;
class PillButton;
class VaultSession;

class WorkspaceRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int spacing = 12;
    static constexpr double tileSize = 26;
    static inline const QString tileHelp = QStringLiteral("Rename and change look");

    // `session` must outlive the row.
    WorkspaceRow(VaultSession& session, const Workspace& workspace, std::function<void()> onRemove,
                 QWidget* parent = nullptr);

    const Workspace& workspace() const { return workspace_; }
    LookTileButton* lookButton() const { return look_; }
    ElidedLabel* nameLabel() const { return name_; }
    // Exactly one of these two shows: the caption for the active workspace, the pill for any other.
    QLabel* openCaption() const { return openCaption_; }
    PillButton* openButton() const { return open_; }
    // The tile, Open and remove, in their order (hidden ones too); each is named with the workspace for assistive
    // technology, so a row's controls are told apart from another's.
    std::vector<QWidget*> controls() const;
    // Hidden while the workspace is the only one.
    IconButton* removeButton() const { return remove_; }

  private:
    void refresh();
    void applyColours();

    VaultSession& session_;
    Workspace workspace_;
    std::function<void()> onRemove_;
    LookTileButton* look_;
    ElidedLabel* name_;
    QLabel* openCaption_;
    PillButton* open_;
    IconButton* remove_;
};

}  // namespace drovane
