#pragma once
// Opens the look card of a menu entry in the shared popup panel, beside `anchor` (the row or rail item that asked),
// replacing whatever the panel showed. Nothing opens when the anchor is gone or not on screen. "Done" closes the
// panel; closing it any other way keeps every pick, since each was stored when made.

#include "Main/MenuEntry.h"

class QWidget;

namespace drovane {

class MenuLookStore;

namespace MenuLookEditor {

void show(MenuEntry entry, QWidget* anchor, MenuLookStore& looks);

}  // namespace MenuLookEditor
}  // namespace drovane
