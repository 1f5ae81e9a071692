/*
 * Remembers the front application at each showing, dropping it when it is this program. It drives
 * the installed panel's present and dismiss calls and relays the panel's hiding as didHide.
 */
#include "QuickAccess/QuickAccessController.h"

#include "QuickAccess/QuickAccessWindow.h"

namespace drovane {

QuickAccessController::QuickAccessController(ApplicationWorkspace& workspace, int64_t ownProcessID, QObject* parent)
    : QObject(parent), workspace_(workspace), ownProcessID_(ownProcessID) {}

void QuickAccessController::install(QuickAccessWindow& window) {
    if (!panel_) panel_ = &window;
}

std::optional<std::string> QuickAccessController::frontmostBundleID() const {
    // An application whose desktop id is empty counts as having none.
    if (!frontmostApp_ || frontmostApp_->desktopID.empty()) return std::nullopt;
    return frontmostApp_->desktopID;
}

void QuickAccessController::show() {
    if (!panel_) return;
    // Taken before the panel is presented: once it has the keyboard, the panel itself is in front.
    frontmostApp_ = workspace_.frontmostApplication();
    // Matching on the process id drops this program's own windows, so auto-type is never aimed
    // back at itself.
    if (frontmostApp_ && frontmostApp_->processID == ownProcessID_) frontmostApp_.reset();
    panel_->present();
    emit didShow();
}

void QuickAccessController::hide() {
    if (panel_) panel_->dismiss();
}

void QuickAccessController::toggle() {
    // Without a panel, show() returns at once, so toggle() does nothing.
    if (panel_ && panel_->isPresented()) {
        hide();
    } else {
        show();
    }
}

void QuickAccessController::panelDidHide() { emit didHide(); }

}  // namespace drovane
