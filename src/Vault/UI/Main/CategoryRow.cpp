/*
 * Shows one user category as a sidebar menu row, with a lock mark and a context menu that both
 * follow the sync coordinator's state. The constructor builds the row's tile, hooks the row's menu
 * to fillMenu, and draws the first mark. It then keeps the row current through signals: the
 * session's category list updates the name and look, and the coordinator's config and selection
 * update the mark. Menu actions only call out, to the coordinator, the session or onDelete_, and
 * never change the row directly.
 */
#include "UI/Main/CategoryRow.h"

#include <QEvent>
#include <QMenu>

#include "Main/ActionFailures.h"
#include "Main/CategoryRowRules.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Icons/Icon.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {

CategoryRow::CategoryRow(const CategoryInfo& category, size_t count, VaultSession& session, SyncCoordinator* sync,
                         MainWindowState& state, MenuLookStore& looks, std::function<void()> onDelete, QWidget* parent)
    : MenuRow(
          state, SidebarSelection::category(category.id), category.name, count, std::nullopt,
          [&category](IconPulse* pulse) {
              return new MotionTile(category.iconName, category.colorName, tileSize, pulse);
          },
          looks, parent),
      category_(category),
      session_(session),
      sync_(sync),
      onDelete_(std::move(onDelete)) {
    // The menu is filled afresh each time it opens, so its entries match the sync state at that
    // moment.
    setContextMenuBuilder([this](QMenu& menu) { fillMenu(menu); });
    refreshMark();

    connect(&session_, &VaultSession::categoriesChanged, this, [this] {
        // Only a changed copy of this row's own category is applied; an equal entry is skipped,
        // which avoids needless relabelling and tile updates.
        for (const CategoryInfo& listed : session_.categories())
            if (listed.id == category_.id && !(listed == category_)) showCategory(listed);
    });
    if (sync_) {
        connect(sync_, &SyncCoordinator::configChanged, this, &CategoryRow::refreshMark);
        connect(sync_, &SyncCoordinator::selectionChanged, this, &CategoryRow::refreshMark);
    }
}

void CategoryRow::showCategory(const CategoryInfo& category) {
    category_ = category;
    setText(category.name);
    setAccessibleName(category.name);
    titleLabel()->setText(category.name);
    // The cast relies on the leading view being the MotionTile built by the factory passed to
    // MenuRow above.
    static_cast<MotionTile*>(leadingView())->setLook(category.iconName, category.colorName);
}

Icon* CategoryRow::mark() const { return static_cast<Icon*>(trailing()); }

void CategoryRow::refreshMark() {
    // With no coordinator the row never shows a mark.
    const bool marked =
        sync_ && CategoryRowRules::showsLocalOnlyMark(sync_->config(), sync_->selection(), category_.id);
    if (!marked) {
        // Removing the mark only when one exists keeps repeated refreshes from redoing the layout.
        if (trailing()) setTrailing(nullptr);
        return;
    }
    if (!trailing()) {
        auto* lock = new Icon(Codicon::lock, markSize);
        lock->setAttribute(Qt::WA_TransparentForMouseEvents, false);  // so the pointer finds its tool tip
        lock->setToolTip(CategoryRowRules::localOnlyHelp);
        lock->setAccessibleName(CategoryRowRules::localOnlyHelp);
        setTrailing(lock);
    }
    // The colour is set on every refresh, not just on creation, so a palette change (see
    // changeEvent) recolours an existing mark.
    mark()->setColor(&Theme::tertiary);
}

void CategoryRow::fillMenu(QMenu& menu) {
    // Without a coordinator the rules get a config that is off and an empty selection, so the same
    // menu code runs either way.
    const RemoteConfig config = sync_ ? sync_->config() : RemoteConfig::off();
    const SyncSelection selection = sync_ ? sync_->selection() : SyncSelection();
    using Action = CategoryRowRules::Action;
    const UUID id = category_.id;
    for (const auto& entry : CategoryRowRules::menu(config, selection, id)) {
        // An entry without an action stands for a separator.
        if (!entry.action) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        if (entry.destructive) action->setProperty("destructive", true);
        switch (*entry.action) {
            case Action::edit:
                connect(action, &QAction::triggered, this, &CategoryRow::edit);
                break;
            case Action::keepHere:
            case Action::sync:
                connect(action, &QAction::triggered, this,
                        [sync = sync_, id, on = *entry.action == Action::sync] { sync->setSynced(id, on); });
                break;
            case Action::remove:
                connect(action, &QAction::triggered, this, [this] {
                    if (onDelete_) onDelete_();
                });
                break;
        }
    }
}

void CategoryRow::edit() {
    VaultSession& session = session_;
    // Local copies are captured so the card's callbacks do not depend on this row or its later
    // state.
    const CategoryInfo category = category_;
    MenuPanelController::shared().showContent(this, Placement::beside, {}, [&session, category](auto close) {
        return new LookEditorCard(
            QStringLiteral("Edit category"), QStringLiteral("Save"), QStringLiteral("Category name"),
            [&session, id = category.id, close](const QString& name, const QString& iconName,
                                                const QString& colorName) {
                // The card is closed before saving, so it is already gone when the session reports
                // the change.
                close();
                // The returned value stays alive until the lambda ends, so it covers the
                // saveCategory call below.
                const auto naming = ActionFailures::of(session).begin(QStringLiteral("change the category"), name);
                session.saveCategory(id, name, iconName, colorName);
            },
            close, category.name, category.iconName, category.colorName);
    });
}

void CategoryRow::changeEvent(QEvent* event) {
    MenuRow::changeEvent(event);
    // Theme colours are read while painting, so a palette change must refresh the mark's colour.
    if (event->type() == QEvent::PaletteChange) refreshMark();
}

}  // namespace drovane
