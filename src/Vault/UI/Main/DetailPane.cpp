/*
 * Shows, in one stacked layout, the page that DetailContent::choose picks from the window state
 * and the list model. follow runs on each selection change and list rebuild. It discards an item
 * page or unreadable page that no longer matches, then reuses or creates the right page and raises
 * it. The Overview page is built lazily and kept, and the empty state exists from the start.
 */
#include "UI/Main/DetailPane.h"

#include <QScrollArea>
#include <QStackedLayout>

#include "Main/ItemListContents.h"
#include "Main/MainWindowState.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Main/Block.h"
#include "UI/Main/UnreadableItemPage.h"
#include "UI/Scrollers/ScrollerRoom.h"
#include "UI/Tips/EmptyState.h"

namespace drovane {
namespace {

// The pane sits on a card: the page's scrolling leaves the card's colour showing instead of the window's.
void showThroughScrolling(QWidget* page) {
    // Every nested scroll area is covered, since a page may contain several.
    for (QScrollArea* scroll : page->findChildren<QScrollArea*>()) {
        scroll->viewport()->setAutoFillBackground(false);
        if (scroll->widget()) scroll->widget()->setAutoFillBackground(false);
    }
}

// The pane fills a card with rounded corners: the scroll bar of a page that scrolls as a whole runs between them.
void keepScrollBarOffTheCorners(QWidget* page) {
    // Only the page itself and its direct scroll areas are covered, so nested scrollers inside
    // sections keep their own bars.
    QList<QAbstractScrollArea*> areas = page->findChildren<QAbstractScrollArea*>(Qt::FindDirectChildrenOnly);
    if (auto* own = qobject_cast<QAbstractScrollArea*>(page)) areas.prepend(own);
    const int corner = int(Block::cornerRadius);
    for (QAbstractScrollArea* area : areas) ScrollerRoom::keepEndsClear(area, corner, corner);
}

}  // namespace

DetailPane::DetailPane(MainWindowState& state, const ItemListContents& listed, ItemPageServices services,
                       std::function<QWidget*()> makeOverview, QWidget* parent)
    : QWidget(parent),
      state_(state),
      listed_(listed),
      services_(std::move(services)),
      makeOverview_(std::move(makeOverview)),
      stack_(new QStackedLayout(this)),
      empty_(new EmptyState(Codicon::key, QStringLiteral("Select an item"), std::nullopt, this)) {
    stack_->addWidget(empty_);
    // The list's rows follow the session's items, the menu selection and the search.
    connect(&state_, &MainWindowState::selectedItemChanged, this, &DetailPane::follow);
    connect(&listed_, &ItemListContents::rebuilt, this, &DetailPane::follow);
    // The first call selects the initial page before any signal arrives.
    follow();
}

void DetailPane::follow() {
    const DetailContent content = DetailContent::choose(state_, listed_.model());
    kind_ = content.kind;
    // The item page is dropped when something other than an item is shown or when the item's id
    // differs. The same item keeps its page, and setOverview below hands it newer data.
    if (content.kind != DetailContent::Kind::item || (page_ && page_->overview().id() != content.item->id())) {
        if (page_) {
            stack_->removeWidget(page_);
            // deleteLater rather than delete, because follow may run from a signal that the old
            // page is still handling.
            page_->deleteLater();
            page_ = nullptr;
        }
    }
    if (unreadable_ && content.unreadable != unreadable_->item()) {
        stack_->removeWidget(unreadable_);
        unreadable_->deleteLater();
        unreadable_ = nullptr;
    }
    switch (content.kind) {
        case DetailContent::Kind::item:
            if (page_) {
                page_->setOverview(*content.item);
            } else {
                const UUID id = content.item->id();
                // The callback checks that the current page still shows this id, so a stale
                // callback cannot start editing another item.
                page_ = new ItemDetailView(*content.item, services_, [this, id] {
                    if (page_ && page_->overview().id() == id) state_.setEditing(page_->overview());
                });
                showThroughScrolling(page_);
                keepScrollBarOffTheCorners(page_);
                stack_->addWidget(page_);
            }
            stack_->setCurrentWidget(page_);
            break;
        case DetailContent::Kind::unreadable:
            if (!unreadable_) {
                unreadable_ = new UnreadableItemPage(*content.unreadable);
                stack_->addWidget(unreadable_);
            }
            stack_->setCurrentWidget(unreadable_);
            break;
        case DetailContent::Kind::overview:
            // Built on first use only, then kept for later visits.
            if (!overview_) {
                overview_ = makeOverview_();
                keepScrollBarOffTheCorners(overview_);
                stack_->addWidget(overview_);
            }
            stack_->setCurrentWidget(overview_);
            break;
        case DetailContent::Kind::empty:
            stack_->setCurrentWidget(empty_);
            break;
    }
}

}  // namespace drovane
