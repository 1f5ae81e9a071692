/*
 * Opens a card in the shared popup panel below `anchor` for naming a new category. The card starts
 * from an empty name, the folder icon and a colour that SidebarCategoryFlow::draftColor picks from
 * the current number of categories and the palette names. Its confirm action closes the panel and
 * then creates and selects the category.
 */
#include "UI/Main/NewCategoryCard.h"

#include "Main/SidebarCategoryFlow.h"
#include "Session/VaultSession.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Popup/MenuPanelController.h"

namespace drovane::NewCategoryCard {

void show(QWidget* anchor, VaultSession& session, MainWindowState& state) {
    // A null anchor opens nothing.
    if (!anchor) return;
    const CategoryDraft start{
        QString(), QStringLiteral("folder"),
        SidebarCategoryFlow::draftColor(session.categories().size(), CategoryStyle::paletteNames())};
    MenuPanelController::shared().showContent(
        anchor, Placement::below, nullptr, [&session, &state, start](std::function<void()> close) -> QWidget* {
            auto confirm = [&session, &state, close](const QString& name, const QString& icon, const QString& color) {
                // The panel is closed before the category is created and selected.
                close();
                SidebarCategoryFlow::createAndSelect(session, state, {name, icon, color});
            };
            return new LookEditorCard(QStringLiteral("New category"), QStringLiteral("Create"),
                                      QStringLiteral("Category name"), confirm, close, start.name, start.iconName,
                                      start.colorName);
        });
}

}  // namespace drovane::NewCategoryCard
