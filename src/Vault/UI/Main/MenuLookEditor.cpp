/*
 * Shows a MenuLookCard in the shared popup panel beside the anchor. The card is built by a factory
 * that receives the panel's close function as the card's Done action.
 */
#include "UI/Main/MenuLookEditor.h"

#include "UI/Main/MenuLookCard.h"
#include "UI/Popup/MenuPanelController.h"

namespace drovane::MenuLookEditor {

void show(MenuEntry entry, QWidget* anchor, MenuLookStore& looks) {
    // With no anchor the panel is left as it was.
    if (!anchor) return;
    MenuPanelController::shared().showContent(anchor, Placement::beside, nullptr,
                                              [entry, &looks](std::function<void()> close) -> QWidget* {
                                                  return new MenuLookCard(entry, std::move(close), looks);
                                              });
}

}  // namespace drovane::MenuLookEditor
