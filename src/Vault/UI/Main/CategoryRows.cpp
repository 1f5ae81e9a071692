/*
 * Builds the sidebar's category-row factories, each a lambda that captures the shared services by
 * reference. `row` makes a CategoryRow, `setCount` updates one, and `draftRow` makes a
 * CategoryDraftRow wired both ways to the sidebar flow's draft.
 */
#include "UI/Main/CategoryRows.h"

#include "Main/SidebarCategoryFlow.h"
#include "UI/Main/CategoryDraftRow.h"
#include "UI/Main/CategoryRow.h"

namespace drovane::CategoryRows {

SidebarCategoryRows make(VaultSession& session, SyncCoordinator* sync, MainWindowState& state, MenuLookStore& looks,
                         Scheduler& scheduler) {
    SidebarCategoryRows rows;
    rows.row = [&session, sync, &state, &looks](const CategoryInfo& category, size_t count,
                                                std::function<void()> onDelete) {
        return new CategoryRow(category, count, session, sync, state, looks, std::move(onDelete));
    };
    // The cast assumes the widget was made by `row` above.
    rows.setCount = [](QWidget* row, size_t count) { static_cast<CategoryRow*>(row)->setCount(count); };
    rows.draftRow = [&scheduler](SidebarCategoryFlow& flow) {
        auto* row = new CategoryDraftRow(
            flow.draft().value_or(CategoryDraft()), scheduler,
            [&flow](const CategoryDraft& draft) { flow.commit(draft); }, [&flow] { flow.cancelDraft(); });
        // Each edit in the row is pushed back to the flow, so the flow's draft stays current.
        QObject::connect(row, &CategoryDraftRow::draftChanged, &flow, [row, &flow] { flow.editDraft(row->draft()); });
        return row;
    };
    return rows;
}

}  // namespace drovane::CategoryRows
