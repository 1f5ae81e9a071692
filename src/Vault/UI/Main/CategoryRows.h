#pragma once
// The sidebar's real category rows (CategoryRow, CategoryDraftRow) for its rows seam: the window builds its
// Sidebar with CategoryRows::make(...) in place of the plain stand-ins. The draft row edits the sidebar flow's
// draft, commits it on Return and cancels it on Escape; its focus arrives through `scheduler`.

#include "UI/Main/SidebarCategoryRows.h"

namespace drovane {

class MainWindowState;
class MenuLookStore;
class Scheduler;
class SyncCoordinator;
class VaultSession;

namespace CategoryRows {

// `sync` may be null. The references must outlive the rows.
SidebarCategoryRows make(VaultSession& session, SyncCoordinator* sync, MainWindowState& state, MenuLookStore& looks,
                         Scheduler& scheduler);

}  // namespace CategoryRows
}  // namespace drovane
