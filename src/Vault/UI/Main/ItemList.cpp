/*
 * Builds the middle column: a header row with the elided title and the count badge, a divider, and
 * one grid cell stacking the list view under two empty states, at most one of them shown.
 * ItemListContents owns the model, and its rebuilt signal drives refresh, which rewrites the
 * header and the empty states and then reselects. Selection runs both ways between the view's
 * selection model and MainWindowState. showSelectedItem pushes the state's item into the view, and
 * takeSelection pushes the view's current row back, with showingSelection_ keeping the first from
 * echoing through the second. Quick actions run through actions_, built on the same session,
 * clipboard and settings.
 */
#include "UI/Main/ItemList.h"

#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>

#include "Main/MainWindowState.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Main/Block.h"
#include "UI/Main/CountBadge.h"
#include "UI/Main/ItemRowDelegate.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Scrollers/ScrollerRoom.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/EmptyState.h"

namespace drovane {
namespace {

constexpr int headerHeight = 56;
constexpr int headerPadding = 18;
constexpr int dividerPadding = 12;
constexpr int listInset = 10;  // the inset list's room between the card's edge and the rows
// Room above the first row and below the last, inside the card.
constexpr int listEndInset = 4;

// The list reaching to the card's right edge, its rows kept `listInset` from it by a margin of the viewport rather
// than by the layout: the scroll bar lies over that margin, beside the rows rather than over their ends.
class RoomyListView : public QListView {
  public:
    explicit RoomyListView(QWidget* parent) : QListView(parent) { setViewportMargins(0, 0, listInset, 0); }
};

QFont headerFont() {
    QFont font = Theme::weighted(Theme::body(), QFont::DemiBold);
    font.setPixelSize(17);
    return font;
}

}  // namespace

// Builds its own contents from the session and the state; the private constructor binds contents_
// to them.
ItemList::ItemList(Services services, MainWindowState& state, QWidget* parent)
    : ItemList(services, std::make_unique<ItemListContents>(services.session, state), nullptr, state, parent) {}

ItemList::ItemList(Services services, ItemListContents& contents, MainWindowState& state, QWidget* parent)
    : ItemList(std::move(services), nullptr, &contents, state, parent) {}

// Each public constructor passes exactly one of `own` and `contents`. ownContents_ is declared
// before contents_, so it already holds the moved pointer when contents_ binds to it. actions_
// comes after services_, whose references it uses.
ItemList::ItemList(Services services, std::unique_ptr<ItemListContents> own, ItemListContents* contents,
                   MainWindowState& state, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      state_(state),
      ownContents_(std::move(own)),
      contents_(contents ? *contents : *ownContents_),
      actions_(services_.session, services_.clipboard, services_.settings) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(headerPadding, 0, headerPadding, 0);
    headerRow->setSpacing(10);
    title_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter, header);
    title_->setFont(headerFont());
    headerRow->addWidget(title_);
    badge_ = new CountBadge(header);
    headerRow->addWidget(badge_);
    headerRow->addStretch(1);
    column->addWidget(header);

    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(dividerPadding, 0, dividerPadding, 0);
    dividerRow->addWidget(new Divider(this));
    column->addLayout(dividerRow);

    view_ = new RoomyListView(this);
    view_->setFrameShape(QFrame::NoFrame);
    // Every row has the delegate's one height, so the view may measure the first row and skip the
    // others.
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Mouse moves and hover events give the delegate State_MouseOver, which paints the hovered
    // row's highlight.
    view_->setMouseTracking(true);
    view_->viewport()->setAttribute(Qt::WA_Hover);
    // Right clicks come to openContextMenu through customContextMenuRequested, connected below.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The card of the window layout shows through.
    view_->setAutoFillBackground(false);
    view_->viewport()->setAutoFillBackground(false);
    QPalette clear = view_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    view_->setPalette(clear);
    // The delegate is the view's child and goes with it; it reads the sync state and the clock at
    // each paint.
    delegate_ = new ItemRowDelegate(services_.sync, services_.clock, view_);
    view_->setItemDelegate(delegate_);
    view_->setModel(&contents_.model());

    // Their titles say what is empty (ItemListContents::emptyTitle), set whenever the list is rebuilt.
    noItems_ = new EmptyState(Codicon::inbox, QString(), std::nullopt, this);
    noMatches_ = new EmptyState(Codicon::search, QString(), std::nullopt, this);
    searchAll_ = new PillButton(QString::fromLatin1(ItemListRules::searchAllItemsTitle), Codicon::search,
                                PillKind::secondary, false);
    searchAll_->setAccessibleDescription(QStringLiteral("Searches every item for the same text"));
    noMatches_->addAction(searchAll_);
    connect(searchAll_, &PillButton::clicked, this, &ItemList::searchAllItems);
    // The list and both empty states share cell 0,0, so a shown empty state covers the list in the
    // same place.
    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    auto* inset = new QVBoxLayout;
    // No right inset here: RoomyListView's viewport margin gives the rows that room, and the
    // scroll bar lies over it.
    inset->setContentsMargins(listInset, listEndInset, 0, listEndInset);
    inset->addWidget(view_);
    // The list ends close to the card's rounded bottom corner: its bar stops short of the curve.
    ScrollerRoom::keepEndsClear(view_, 0, int(Block::cornerRadius) - listEndInset);
    stack->addLayout(inset, 0, 0);
    stack->addWidget(noItems_, 0, 0);
    stack->addWidget(noMatches_, 0, 0);
    column->addLayout(stack, 1);

    connect(&contents_, &ItemListContents::rebuilt, this, &ItemList::refresh);
    // A new filter and an explicit request both start the list at its top; a rebuild alone keeps
    // the scroll position.
    connect(&contents_, &ItemListContents::filterChanged, view_, &QListView::scrollToTop);
    connect(&contents_, &ItemListContents::queryScrollRequested, view_, &QListView::scrollToTop);
    connect(&state_, &MainWindowState::selectedItemChanged, this, &ItemList::showSelectedItem);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, &ItemList::takeSelection);
    connect(&state_, &MainWindowState::resultsRequested, this, &ItemList::takeKeyboard);
    connect(view_, &QListView::customContextMenuRequested, this, &ItemList::openContextMenu);
    // Without a coordinator there are no local-only marks, so there is nothing to repaint when
    // sync changes.
    if (services_.sync) {
        connect(services_.sync, &SyncCoordinator::configChanged, view_->viewport(), qOverload<>(&QWidget::update));
        connect(services_.sync, &SyncCoordinator::selectionChanged, view_->viewport(), qOverload<>(&QWidget::update));
    }
    // One refresh up front, so the first contents show before any rebuild is signalled.
    refresh();
}

ItemList::~ItemList() = default;

EmptyState* ItemList::shownEmptyState() const {
    if (!noItems_->isHidden()) return noItems_;
    if (!noMatches_->isHidden()) return noMatches_;
    return nullptr;
}

void ItemList::refresh() {
    title_->setText(contents_.title());
    view_->setAccessibleName(contents_.title());
    badge_->setCount(contents_.count());
    const auto empty = contents_.emptyKind();
    for (EmptyState* state : {noItems_, noMatches_}) {
        // The empty state whose kind matches emptyKind shows and the other hides; a kind matching
        // neither hides both and leaves the list bare.
        const bool shown = empty == (state == noItems_ ? ItemListRules::EmptyKind::noItems
                                                       : ItemListRules::EmptyKind::noMatches);
        // Only the shown state's title is rewritten.
        if (shown) state->titleLabel()->setText(contents_.emptyTitle());
        state->setVisible(shown);
    }
    searchAll_->setVisible(ItemListRules::searchesPart(contents_.filter()));
    // A rebuild can move the selected item to another row, or out of the list, so the view is
    // matched to the state again by id.
    showSelectedItem();
}

void ItemList::searchAllItems() {
    // Read before the selection changes, because that change can hide the button and drop its
    // focus.
    const bool hadKeyboard = searchAll_->hasFocus();
    state_.setSelection(SidebarSelection::all());  // the search text stays
    // The button goes with the empty state: the keyboard stays in the list rather than falling to the window.
    if (hadKeyboard) view_->setFocus(Qt::OtherFocusReason);
}

void ItemList::showSelectedItem() {
    const auto& id = state_.selectedItem();
    // No selected id, or an id with no row in the current model, clears the view's selection; the
    // state keeps its id.
    const std::optional<int> row = id ? contents_.model().row(*id) : std::nullopt;
    // Setting the current index below emits currentChanged, which must not write back into the
    // state.
    showingSelection_ = true;
    if (row) {
        const QModelIndex index = contents_.model().index(*row);
        // ClearAndSelect leaves exactly one row selected, to match SingleSelection.
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        view_->selectionModel()->clear();
    }
    showingSelection_ = false;
}

void ItemList::takeSelection() {
    if (showingSelection_) return;
    const QModelIndex current = view_->selectionModel()->currentIndex();
    // After a clear there is no current row, and the state's selection is left as it is.
    if (!current.isValid()) return;
    state_.setSelectedItem(contents_.model().id(current.row()));
}

void ItemList::takeKeyboard() {
    // With no rows the keyboard stays in the search field.
    if (contents_.model().rowCount() == 0) return;
    // Selecting through the state lets showSelectedItem move the view's current row to row 0.
    state_.setSelectedItem(contents_.model().id(0));
    view_->scrollToTop();
    view_->setFocus(Qt::TabFocusReason);
}

QMenu* ItemList::contextMenu(const ItemOverview& item) {
    auto* menu = new QMenu;
    for (const ItemQuickActions::Entry& entry : ItemQuickActions::entries(item)) {
        // A divider entry becomes a separator and runs no action.
        if (entry.action == ItemQuickActions::Action::divider) {
            menu->addSeparator();
            continue;
        }
        // The lambda holds its own copy of the item, so the action still works after a rebuild
        // replaces the row; `this` as context drops it with the list.
        menu->addAction(entry.title, this, [this, action = entry.action, item] { actions_.perform(action, item); });
    }
    return menu;
}

void ItemList::openContextMenu(const QPoint& position) {
    const QModelIndex index = view_->indexAt(position);
    // A point below the last row, or a row with no ItemOverview, opens no menu.
    const ItemOverview* item = index.isValid() ? contents_.model().itemAt(index.row()) : nullptr;
    if (!item) return;
    QMenu* menu = contextMenu(*item);
    // The menu has no parent; it deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position arrives in viewport coordinates, so it is mapped from the viewport to the
    // screen.
    menu->popup(view_->viewport()->mapToGlobal(position));
}

}  // namespace drovane
