#pragma once
// The detail pane's content, following the window's state and the item list's rows (DetailContent): the selected
// item's page while the list shows the item (ItemDetailView, whose Edit opens the edit sheet; UnreadableItemPage for
// an item whose file cannot be read), the Overview page, or the empty state "Select an item". The page is built afresh
// for another item, so nothing of one item's page carries over to the next; a newer overview of the same item is handed
// to the page it has. Main thread only.

#include <QWidget>
#include <functional>

#include "Main/DetailContent.h"
#include "UI/ItemDetail/ItemPageServices.h"

class QStackedLayout;

namespace drovane {

class ItemDetailView;
class ItemListContents;
class MainWindowState;
class UnreadableItemPage;

class DetailPane : public QWidget {
    Q_OBJECT
  public:
    // `listed` is what the item list shows; it and `state` must outlive the pane. `makeOverview` builds the Overview
    // page (once, when it is first shown).
    DetailPane(MainWindowState& state, const ItemListContents& listed, ItemPageServices services,
               std::function<QWidget*()> makeOverview, QWidget* parent = nullptr);

    DetailContent::Kind kind() const { return kind_; }
    ItemDetailView* itemPage() const { return page_; }
    UnreadableItemPage* unreadablePage() const { return unreadable_; }
    QWidget* overviewPage() const { return overview_; }
    QWidget* emptyState() const { return empty_; }

  private:
    void follow();

    MainWindowState& state_;
    const ItemListContents& listed_;
    ItemPageServices services_;
    std::function<QWidget*()> makeOverview_;
    QStackedLayout* stack_;
    DetailContent::Kind kind_ = DetailContent::Kind::empty;
    ItemDetailView* page_ = nullptr;
    UnreadableItemPage* unreadable_ = nullptr;
    QWidget* overview_ = nullptr;
    QWidget* empty_;
};

}  // namespace drovane
