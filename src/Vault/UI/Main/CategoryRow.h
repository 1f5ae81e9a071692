#pragma once
// One user category in the sidebar's Categories section: a selectable row (the category's animated tile, its name,
// a lock mark while a sync method is configured and the category stays on this computer, its item count) and a
// context menu: "Edit…" (the look editor card beside the row, saving through the session), "Keep on this computer
// only" or "Sync this category" (through the synchroniser, only while a sync method is configured), and "Delete…"
// (the sidebar's onDelete, which confirms first).
//
// Clicking the row makes the category the window's selection. The row is highlighted while selected (primary at
// 0.1) or hovered (0.05); its tile replays its motion when the pointer enters and when the row becomes selected.
// The mark, menu, name and look follow the synchroniser's and the session's published state; the row changes
// nothing itself (CategoryRowRules decides what it shows). Main thread only.

#include <QWidget>
#include <functional>

#include "Session/CategoryInfo.h"

class QLabel;
class QMenu;

namespace drovane {

class ElidedLabel;
class Icon;
class IconPulse;
class MainWindowState;
class MotionTile;
class SyncCoordinator;
class VaultSession;

class CategoryRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int height = 34;
    static constexpr int tileSize = 22;
    static constexpr int markSize = 10;

    // `sync` may be null (no synchroniser: no mark, no sync entry). The references must outlive the row.
    CategoryRow(const CategoryInfo& category, size_t count, VaultSession& session, SyncCoordinator* sync,
                MainWindowState& state, std::function<void()> onDelete, QWidget* parent = nullptr);

    const CategoryInfo& category() const { return category_; }
    void setCount(size_t count);
    QString countText() const;
    QString titleText() const;
    // The lock mark (hidden unless the category stays on this computer while a sync method is configured).
    Icon* mark() const { return mark_; }
    bool showsMark() const;
    MotionTile* tile() const { return tile_; }
    IconPulse* pulse() const { return pulse_; }
    bool isSelected() const;
    bool isHovering() const { return hovering_; }

    // The context menu as it would open now, owned by the caller.
    QMenu* makeMenu(QWidget* parent = nullptr);
    // "Edit…": the look editor card beside the row (nothing while the row is not on screen).
    void edit();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void showCategory(const CategoryInfo& category);
    void refreshMark();
    void selectionChanged();

    CategoryInfo category_;
    VaultSession& session_;
    SyncCoordinator* sync_;
    MainWindowState& state_;
    std::function<void()> onDelete_;
    bool hovering_ = false;
    bool selected_ = false;

    IconPulse* pulse_;
    MotionTile* tile_ = nullptr;
    ElidedLabel* title_;
    Icon* mark_;
    QLabel* count_;
};

}  // namespace drovane
