/*
 * Runs the sidebar's category draft row and its delete confirmation. startDraft(), either directly
 * or through takeRequest(), which consumes the session's newCategoryRequested flag, opens a draft
 * coloured by rotating the palette. editDraft() and cancelDraft() change or close it, and commit()
 * closes it and saves through createAndSelect(). askToDelete() holds a category until
 * confirmDelete() or cancelDelete(). Apart from startDraft(), which always emits, state changes
 * only through setDraft() and setDeleting(), which emit only when the value really differs.
 */
#include "Main/SidebarCategoryFlow.h"

#include "Main/ActionFailures.h"
#include "Main/MainWindowState.h"
#include "Session/TypedText.h"
#include "Session/VaultSession.h"

namespace drovane {

SidebarCategoryFlow::SidebarCategoryFlow(VaultSession& session, MainWindowState& state, QStringList paletteNames,
                                         QObject* parent)
    : QObject(parent), session_(session), state_(state), paletteNames_(std::move(paletteNames)) {}

QString SidebarCategoryFlow::draftColor(size_t categoryCount, const QStringList& paletteNames) {
    // An empty palette falls back to the default draft colour.
    if (paletteNames.isEmpty()) return CategoryDraft().colorName;
    // The palette rotates by the current category count: with 5 names and 7 categories the draft
    // takes the name at index 2.
    return paletteNames.at(qsizetype(categoryCount % size_t(paletteNames.size())));
}

std::optional<UUID> SidebarCategoryFlow::createAndSelect(VaultSession& session, MainWindowState& state,
                                                         const CategoryDraft& draft) {
    const QString name = TypedText::trimmed(draft.name);
    // A name that is empty after TypedText::trimmed creates nothing and returns nullopt.
    if (name.isEmpty()) return std::nullopt;
    // naming is held until the function returns, so it spans the save call.
    const auto naming = ActionFailures::of(session).begin(QStringLiteral("create the category"), name);
    const auto id = session.saveCategory(std::nullopt, name, draft.iconName, draft.colorName);
    // The selection moves only when the save returned an id.
    if (id) state.setSelection(SidebarSelection::category(*id));
    return id;
}

void SidebarCategoryFlow::startDraft() {
    CategoryDraft fresh;
    fresh.colorName = draftColor(session_.categories().size(), paletteNames_);
    // A pending draft is replaced even when the new one looks the same: its row starts over.
    draft_ = fresh;
    emit draftChanged();
    emit draftStarted();
}

void SidebarCategoryFlow::editDraft(CategoryDraft draft) {
    // An edit with no open draft is ignored, so it cannot reopen a closed row.
    if (!draft_) return;
    setDraft(std::move(draft));
}

void SidebarCategoryFlow::cancelDraft() { setDraft(std::nullopt); }

void SidebarCategoryFlow::commit(const CategoryDraft& draft) {
    // The draft row goes first, whatever the save does.
    setDraft(std::nullopt);
    // This saves the passed draft, because draft_ has already been cleared.
    createAndSelect(session_, state_, draft);
}

bool SidebarCategoryFlow::takeRequest() {
    if (!session_.newCategoryRequested()) return false;
    // The draft exists before the flag is lowered.
    startDraft();
    session_.setNewCategoryRequested(false);
    return true;
}

void SidebarCategoryFlow::askToDelete(const CategoryInfo& category) { setDeleting(category); }

QString SidebarCategoryFlow::deleteTitle(const QString& name) {
    return QStringLiteral("Delete \u201C") + name + QStringLiteral("\u201D?");
}

void SidebarCategoryFlow::confirmDelete() {
    if (!deleting_) return;
    const CategoryInfo category = *deleting_;
    setDeleting(std::nullopt);
    // If the category being deleted is selected, the selection falls back to All items before the
    // delete runs.
    if (state_.selection() == SidebarSelection::category(category.id)) state_.setSelection(SidebarSelection::all());
    const auto naming = ActionFailures::of(session_).begin(QStringLiteral("delete the category"), category.name);
    session_.deleteCategory(category.id);
}

void SidebarCategoryFlow::cancelDelete() { setDeleting(std::nullopt); }

void SidebarCategoryFlow::setDraft(std::optional<CategoryDraft> draft) {
    // An equal value changes nothing and emits no signal.
    if (draft == draft_) return;
    draft_ = std::move(draft);
    emit draftChanged();
}

void SidebarCategoryFlow::setDeleting(std::optional<CategoryInfo> category) {
    if (category == deleting_) return;
    deleting_ = std::move(category);
    emit deletingChanged();
}

}  // namespace drovane
