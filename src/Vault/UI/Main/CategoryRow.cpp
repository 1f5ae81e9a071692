#include "UI/Main/CategoryRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "Main/CategoryRowRules.h"
#include "Main/MainWindowState.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Icons/Icon.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {

CategoryRow::CategoryRow(const CategoryInfo& category, size_t count, VaultSession& session, SyncCoordinator* sync,
                         MainWindowState& state, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent),
      category_(category),
      session_(session),
      sync_(sync),
      state_(state),
      onDelete_(std::move(onDelete)),
      pulse_(new IconPulse(0, this)) {
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(category.name);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(10);
    title_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter);
    title_->setFont(Theme::body());
    mark_ = new Icon(Codicon::lock, markSize);
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents, false);  // so the pointer finds its tool tip
    mark_->setToolTip(CategoryRowRules::localOnlyHelp);
    mark_->setAccessibleName(CategoryRowRules::localOnlyHelp);
    count_ = new QLabel;
    QFont countFont = Theme::caption();
    countFont.setStyleHint(QFont::System);
    count_->setFont(countFont);
    layout->addWidget(title_, 0);  // the tile goes in front (showCategory)
    layout->addWidget(mark_);
    layout->addSpacing(4);
    layout->addStretch(1);
    layout->addWidget(count_);

    showCategory(category);
    setCount(count);
    selected_ = isSelected();
    refreshMark();

    connect(&state_, &MainWindowState::selectionChanged, this, &CategoryRow::selectionChanged);
    connect(&session_, &VaultSession::categoriesChanged, this, [this] {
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
    title_->setText(category.name);
    setAccessibleName(category.name);
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    auto* tile = new MotionTile(category.iconName, category.colorName, tileSize, pulse_);
    if (tile_) {
        delete layout->replaceWidget(tile_, tile);
        tile_->deleteLater();
    } else {
        layout->insertWidget(0, tile);
    }
    tile_ = tile;
}

void CategoryRow::setCount(size_t count) { count_->setText(QString::number(qulonglong(count))); }
QString CategoryRow::countText() const { return count_->text(); }
QString CategoryRow::titleText() const { return title_->text(); }
bool CategoryRow::showsMark() const { return !mark_->isHidden(); }

bool CategoryRow::isSelected() const { return state_.selection() == SidebarSelection::category(category_.id); }

void CategoryRow::refreshMark() {
    const bool marked =
        sync_ && CategoryRowRules::showsLocalOnlyMark(sync_->config(), sync_->selection(), category_.id);
    mark_->setHidden(!marked);
    // The colours of the current appearance (also after a palette change).
    mark_->setColor(Theme::tertiary());
    title_->setColor(Theme::primary());
    Theme::setTextColor(count_, Theme::secondary());
}

void CategoryRow::selectionChanged() {
    const bool selected = isSelected();
    if (selected && !selected_) pulse_->bump();
    selected_ = selected;
    update();
}

QMenu* CategoryRow::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const RemoteConfig config = sync_ ? sync_->config() : RemoteConfig::off();
    const SyncSelection selection = sync_ ? sync_->selection() : SyncSelection();
    using Action = CategoryRowRules::Action;
    for (const auto& entry : CategoryRowRules::menu(config, selection, category_.id)) {
        if (!entry.action) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        if (entry.destructive) action->setProperty("destructive", true);
        const UUID id = category_.id;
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
    return menu;
}

void CategoryRow::edit() {
    VaultSession& session = session_;
    const CategoryInfo category = category_;
    MenuPanelController::shared().showContent(this, Placement::beside, {}, [&session, category](auto close) {
        return new LookEditorCard(
            QStringLiteral("Edit category"), QStringLiteral("Save"), QStringLiteral("Category name"),
            [&session, id = category.id, close](const QString& name, const QString& iconName,
                                                const QString& colorName) {
                close();
                session.saveCategory(id, name, iconName, colorName);
            },
            close, category.name, category.iconName, category.colorName);
    });
}

void CategoryRow::paintEvent(QPaintEvent*) {
    const double opacity = isSelected() ? 0.1 : hovering_ ? 0.05 : 0;
    if (opacity == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Theme::continuousRoundedRect(rect(), 8), Theme::withOpacity(Theme::primary(), opacity));
}

void CategoryRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    pulse_->bump();
    update();
}

void CategoryRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    update();
}

void CategoryRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        state_.setSelection(SidebarSelection::category(category_.id));
    QWidget::mouseReleaseEvent(event);
}

void CategoryRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshMark();
}

void CategoryRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace drovane
