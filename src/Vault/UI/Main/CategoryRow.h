#pragma once
// One user category in the sidebar's Categories section: a menu row (the category's animated tile, its name, a
// lock mark while a sync method is configured and the category stays on this computer, its item count) with its
// own context menu: "Edit…" (the look editor card beside the row, saving through the session), "Keep on this
// computer only" or "Sync this category" (through the synchroniser, only while a sync method is configured), and
// "Delete…" (the sidebar's onDelete, which confirms first). Selecting, highlighting and replaying the tile are the
// menu row's. The mark, menu, name and look follow the synchroniser's and the session's published state; the row
// changes nothing itself (CategoryRowRules decides what it shows). Main thread only.

#include <functional>

#include "Session/CategoryInfo.h"
#include "UI/Main/MenuRow.h"

namespace drovane {

class Icon;
class SyncCoordinator;
class VaultSession;

class CategoryRow : public MenuRow {
    Q_OBJECT
  public:
    static constexpr int tileSize = 22;
    static constexpr int markSize = 10;

    // `sync` may be null (no synchroniser: no mark, no sync entry). The references must outlive the row.
    CategoryRow(const CategoryInfo& category, size_t count, VaultSession& session, SyncCoordinator* sync,
                MainWindowState& state, MenuLookStore& looks, std::function<void()> onDelete,
                QWidget* parent = nullptr);

    const CategoryInfo& category() const { return category_; }
    // The lock mark, or null while the category shows none.
    Icon* mark() const;
    bool showsMark() const { return mark() != nullptr; }

    // "Edit…": the look editor card beside the row (nothing while the row is not on screen).
    void edit();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void showCategory(const CategoryInfo& category);
    void refreshMark();
    void fillMenu(QMenu& menu);

    CategoryInfo category_;
    VaultSession& session_;
    SyncCoordinator* sync_;
    std::function<void()> onDelete_;
};

}  // namespace drovane
