#pragma once
// The detail pane's page for an item whose file cannot be read at all: nothing of the item is known but that it is
// there, so the page says that it is unreadable, what is wrong with its file (damaged, missing, not to be read, an
// older copy) and what the person can do (UnreadableItemText::pageMessage), and names its file within the vault
// folder ("items/<UUID>.vitem", cut in its middle where the pane is narrow, whole in its tooltip and to a screen
// reader), so that a person can find it, or find it in a backup and put it in its place. Main thread only.

#include <QWidget>  // before the standard library's <concepts>, which moc does not parse without Qt's headers

#include "Store/ItemFileProblem.h"
#include "UI/Tips/EmptyState.h"

namespace drovane {

class ElidedLabel;

class UnreadableItemPage : public EmptyState {
    Q_OBJECT
  public:
    static inline const QString titleText = QStringLiteral("This item is unreadable.");

    explicit UnreadableItemPage(const UnreadableItem& item, QWidget* parent = nullptr);

    const UnreadableItem& item() const { return item_; }
    const UUID& id() const { return item_.id; }
    ElidedLabel* fileLabel() const { return file_; }

  private:
    UnreadableItem item_;
    ElidedLabel* file_;
};

}  // namespace drovane
