#pragma once
// Names and styles a new category in a card of the shared popup panel, for windows too narrow for the sidebar's
// draft row (NewCategoryRouter's card): "New category" with an empty name, the folder icon and the next palette
// colour (as the draft row would start), Cancel and "Create". Create closes the card, creates the category and
// selects it, exactly as committing the draft row does. Nothing opens when the anchor is gone or not on screen.

class QWidget;

namespace drovane {

class MainWindowState;
class VaultSession;

namespace NewCategoryCard {

void show(QWidget* anchor, VaultSession& session, MainWindowState& state);

}  // namespace NewCategoryCard
}  // namespace drovane
