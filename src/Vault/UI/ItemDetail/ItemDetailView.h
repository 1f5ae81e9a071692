#pragma once
// The page of one item, for the main window's detail pane: a header with the item's tile, title, kind and category
// and its actions (the sync choice while a sync method is set up, Rotate, Edit, Delete), the fields card (field rows
// and the live one-time code), the where-used tiles, the history of replaced secrets, and a line of dates and tags.
//
// The page decrypts the item's details on the next turn of the event loop after it is made and again whenever the
// item's updatedAt changes (the page follows the session's items itself; setOverview does the same for a caller that
// has a newer overview first) or the session has reloaded the vault (a sync's merge may change the details under
// the same overview); the sections are rebuilt only when what was loaded differs. Until the first load finishes only
// the header and the date line show; a failed load shows its error in a red card ("The vault is locked." without an
// open store). Which secrets are revealed and which row was copied last belong to the page: they survive reloads of the
// same item, and a page made for another item starts without them.
//
// Rotate gives the item's main secret a new generated password of 24 characters (digits and symbols) and saves it
// through the session, whose store keeps the old value in the history; it is offered only where a generated
// password can replace that secret (not for notes, webhooks or SSH private keys). Delete asks first, then replaces
// the item by a tombstone through the session. The page never closes itself. Main thread only.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Bytes.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Session/Scheduler.h"
#include "UI/ItemDetail/ItemPageServices.h"

class QLabel;
class QMessageBox;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace drovane {

class CopiedMark;
class ElidedLabel;
class FieldRowView;
class HistoryCard;
class IconButton;
class ItemSyncButton;
class OneTimeCodeRow;
class PillButton;
class RevealedKeys;
class UsedInSection;
class WrappingLabel;

class ItemDetailView : public QWidget {
    Q_OBJECT
  public:
    // `onEdit` opens the editor for this item.
    ItemDetailView(ItemOverview overview, ItemPageServices services, std::function<void()> onEdit,
                   QWidget* parent = nullptr);
    ~ItemDetailView() override;

    const ItemOverview& overview() const { return overview_; }
    // A newer overview of the same item (another id is ignored): the page shows it, and loads the details again
    // when its updatedAt differs.
    void setOverview(const ItemOverview& overview);

    // The loading state: nothing yet (both absent), loaded, or failed.
    const std::optional<ItemDetails>& details() const { return details_; }
    const std::optional<QString>& loadError() const { return loadError_; }

    // Whether Rotate acts now: details loaded and a main secret a generated password can replace.
    bool canRotate() const;
    // Replaces the main secret with a generated password and saves the item; nothing without loaded details or for
    // a kind that does not rotate. A failed save shows as the session's lastError.
    void rotate();
    // Asks whether to delete the item (window-modal; Delete or Cancel).
    void confirmDelete();

    // MARK: What the page shows (for the main window's tests and for renderings)

    // The title as shown: on a second line where one is too narrow for it, then shortened with an ellipsis.
    WrappingLabel* titleLabel() const { return title_; }
    ElidedLabel* categoryLabel() const { return categoryName_; }
    // The action row: the labelled pills when they fit beside the title, else round icons.
    bool showsLabelledActions() const;
    PillButton* rotatePill() const { return rotatePill_; }
    PillButton* editPill() const { return editPill_; }
    IconButton* rotateIcon() const { return rotateIcon_; }
    IconButton* editIcon() const { return editIcon_; }
    IconButton* deleteButton() const { return delete_; }
    // The sync button of the form shown now, or null while no sync method is set up.
    ItemSyncButton* syncButton() const;
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    std::vector<FieldRowView*> fieldRowViews() const;
    OneTimeCodeRow* codeRow() const;
    UsedInSection* usedInSection() const { return usedIn_; }
    HistoryCard* historyCard() const { return history_; }
    QLabel* errorLabel() const { return errorLabel_; }
    // The texts of the date line: "Created …", "Updated …" and the tags (absent without tags).
    QStringList metaTexts() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildHeader(QVBoxLayout* column);
    void applyHeader();
    void applyMeta();
    void applyActionForm();
    int headerWidthFor(int scrollWidth) const;
    void applySyncButtons();
    void scheduleLoad();
    void load();
    void rebuildSections();
    void copy(const QString& text);

    ItemOverview overview_;
    ItemPageServices services_;
    std::function<void()> onEdit_;
    std::optional<ItemDetails> details_;
    // The overview and the file the shown details were read with: a rotation is an edit of that copy.
    std::optional<ItemOverview> loadedOverview_;
    Bytes loadedBase_;
    std::optional<QString> loadError_;
    RevealedKeys* revealed_;
    CopiedMark* copied_;
    ScheduledCall pendingLoad_;
    ScheduledCall metaTicks_;

    QScrollArea* scroll_ = nullptr;
    bool choosingForm_ = false;
    bool sizedByPane_ = false;  // the form was chosen for a width the pane gave (until then no hysteresis)
    QWidget* header_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    QHBoxLayout* actionsBelow_ = nullptr;  // the actions' own row under the title, where beside it they starve it
    QWidget* actions_ = nullptr;
    class IconTile* tile_ = nullptr;
    WrappingLabel* title_ = nullptr;
    QLabel* typeName_ = nullptr;
    QWidget* categoryPart_ = nullptr;
    class Icon* categoryIcon_ = nullptr;
    ElidedLabel* categoryName_ = nullptr;
    QWidget* titleColumn_ = nullptr;
    QStackedWidget* actionForms_ = nullptr;
    PillButton* rotatePill_ = nullptr;
    PillButton* editPill_ = nullptr;
    IconButton* rotateIcon_ = nullptr;
    IconButton* editIcon_ = nullptr;
    IconButton* delete_ = nullptr;
    ItemSyncButton* syncPill_ = nullptr;
    ItemSyncButton* syncIcon_ = nullptr;
    QMessageBox* confirmation_ = nullptr;

    QVBoxLayout* sectionsLayout_ = nullptr;
    QWidget* sections_ = nullptr;
    QWidget* fieldsCard_ = nullptr;
    UsedInSection* usedIn_ = nullptr;
    HistoryCard* history_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    std::vector<WrappingLabel*> meta_;
};

}  // namespace drovane
