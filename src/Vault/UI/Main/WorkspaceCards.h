#pragma once
// The one pair of operations that create and edit workspaces, shared by the rail, the lock screen's strip and the
// settings' manager, which differ only in the anchor and placement they pass. Each opens a LookEditorCard in the
// shared popup panel (MenuPanelController), which first closes whatever it showed; nothing opens when the anchor
// is not on screen. Confirming closes the card, then:
//   create: unless the session is busy, adds the workspace (trimmed name, chosen look, a new folder under the
//           workspaces folder), saves the list with the old workspace still active and switches to the new one
//           (VaultSession::addWorkspace); its folder holds no vault yet, so the lock screen offers to make one.
//   edit:   renames and restyles the workspace through VaultSession::updateWorkspace (whether busy or not).
// Main thread only.

#include "Session/Workspace.h"
#include "UI/Popup/PopupPlacement.h"

class QWidget;

namespace drovane {

class VaultSession;

namespace WorkspaceCards {

// "New workspace", its colour the palette's next after the session's workspaces. `session` must outlive the card.
void create(QWidget* anchor, Placement placement, VaultSession& session);
// "Edit workspace" for `workspace` (a copy; only its id matters to the update).
void edit(const Workspace& workspace, QWidget* anchor, Placement placement, VaultSession& session);

}  // namespace WorkspaceCards
}  // namespace drovane
