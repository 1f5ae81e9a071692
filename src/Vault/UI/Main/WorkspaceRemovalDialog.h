#pragma once
// The confirmation of a pending workspace removal (WorkspaceRemoval), window-modal over `parent`: the title
// "Remove “<name>” from this computer?", the message that only the vault folder goes to the Trash, the destructive
// "Move to Trash" and Cancel (the default). "Move to Trash" confirms the removal; any other way out (Cancel,
// Escape, closing) dismisses it. One dialog at a time: opening while one is open returns that one.

class QMessageBox;
class QWidget;

namespace drovane {

class WorkspaceRemoval;

namespace WorkspaceRemovalDialog {

// Opens the dialog for `removal`'s pending workspace; nothing (null) when none is pending. The dialog deletes
// itself when closed.
QMessageBox* open(WorkspaceRemoval& removal, QWidget* parent);

}  // namespace WorkspaceRemovalDialog
}  // namespace drovane
