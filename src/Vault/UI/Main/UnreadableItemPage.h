#pragma once
// The detail pane's page for an item whose file cannot be read at all: nothing of the item is known but that it is
// there, so the page says that it is unreadable and why, and names its file within the vault folder
// ("items/<UUID>.vitem", cut in its middle where the pane is narrow, whole in its tooltip and to a screen reader), so
// that a person can find it and put a backup's copy in its place. Main thread only.

#include "UI/Tips/EmptyState.h"
#include "UUID.h"

namespace drovane {

class ElidedLabel;

class UnreadableItemPage : public EmptyState {
    Q_OBJECT
  public:
    static inline const QString titleText = QStringLiteral("This item is unreadable.");
    static inline const QString messageText = QStringLiteral(
        "Its file in the vault folder is damaged, so nothing of it can be shown, copied or exported. A backup of the "
        "vault folder may hold it whole.");

    explicit UnreadableItemPage(const UUID& id, QWidget* parent = nullptr);

    const UUID& id() const { return id_; }
    ElidedLabel* fileLabel() const { return file_; }

  private:
    UUID id_;
    ElidedLabel* file_;
};

}  // namespace drovane
