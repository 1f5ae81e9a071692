#pragma once
// Simple category rows for the sidebar's own tests, in place of the program's CategoryRows: a menu row with the
// category's tile, its count and a "Delete…" menu, and a draft row with the draft's tile and a name field that
// commits on Return and cancels on Escape.

#include "UI/Main/SidebarCategoryRows.h"

namespace drovane {
class MainWindowState;
class MenuLookStore;
}  // namespace drovane

namespace drovane::test {

SidebarCategoryRows plainCategoryRows(MainWindowState& state, MenuLookStore& looks);

}  // namespace drovane::test
