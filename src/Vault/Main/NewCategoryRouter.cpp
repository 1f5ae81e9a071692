/*
 * Routes a raised new-category request at construction and again on each change of the session's
 * flag. It picks the sidebar, an expanded menu or the card from the window width and the menu
 * preference.
 */
#include "Main/NewCategoryRouter.h"

#include "Main/MainWindowState.h"
#include "Session/VaultSession.h"

namespace drovane {

NewCategoryRouter::Destination NewCategoryRouter::destination(double windowWidth, bool menuPreference) {
    // The negated test sends a width that is not a number to the card. A width of 903 gives the
    // card, and 904 gives sidebar or expandMenu.
    if (!(windowWidth >= sidebarMinimumWidth)) return Destination::card;
    return menuPreference ? Destination::sidebar : Destination::expandMenu;
}

NewCategoryRouter::NewCategoryRouter(VaultSession& session, MainWindowState& state, std::function<void()> showCard,
                                     QObject* parent)
    : QObject(parent), session_(session), state_(state), showCard_(std::move(showCard)) {
    connect(&session_, &VaultSession::newCategoryRequestedChanged, this, &NewCategoryRouter::route);
    route();
}

void NewCategoryRouter::route() {
    // When the flag is lowered, the change also lands here and returns at once.
    if (!session_.newCategoryRequested()) return;
    switch (destination(state_.windowWidth(), state_.menuExpanded())) {
        case Destination::sidebar:
            return;
        case Destination::expandMenu:
            // On success the flag stays raised for the sidebar to take. On a throw, control falls
            // through to lowering the flag and showing the card.
            try {
                state_.setMenuExpanded(true);
                return;
            } catch (const std::exception&) {
                // The preference could not be stored, so the menu stays collapsed: the card takes the request.
            }
            break;
        case Destination::card:
            break;
    }
    session_.setNewCategoryRequested(false);
    if (showCard_) showCard_();
}

}  // namespace drovane
