#pragma once
// The sheet in which the user creates an item of a chosen type or edits one: a header (type tile, heading,
// favourite star), the details (title, category, sync choice when sync is configured, user name, websites, tags),
// one row per detail field of the type, the linked applications, and Cancel and Save. It only collects values in
// its ItemEditorForm: Save hands the built overview and details to `onSave`; when they were kept it records the
// sync choice and closes, and when they were not the sheet stays open with everything typed and shows why. Return
// saves from anywhere but the multi-line editors (where it starts a new line) and a focused button (which it
// presses). Cancel (Escape) closes and changes nothing. An item whose details could not be read is shown without
// its fields and cannot be saved, so the stored secrets are never overwritten by empty ones. An item deleted on
// another computer while its sheet is open is said so under the header (setDeletedElsewhere). Where the fields run
// below the sheet's edge (a short window), a cue at that edge says so. Main thread only.

#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "Session/CategoryInfo.h"
#include "Session/Executor.h"
#include "Session/ItemEditorForm.h"
#include "Session/LinkableApps.h"
#include "UI/Popup/MenuItem.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace drovane {

class IconButton;
class PillButton;
class MenuButton;
class AuthenticatorKeyField;

class ItemEditor : public QWidget {
    Q_OBJECT
  public:
    // What the sheet reads from around it.
    struct Surroundings {
        std::vector<CategoryInfo> categories;    // in the session's order
        bool syncConfigured = false;             // shows the Sync row
        std::optional<double> mainWindowHeight;  // the visible main window's height, if any
        // The running applications that may be linked, asked afresh whenever needed.
        std::function<std::vector<LinkableApp>()> runningApps;
        // An application's icon by id, or a null pixmap.
        std::function<QPixmap(const std::string&)> appIcon;
        // Records the item's sync choice; called after every save that `onSave` kept.
        std::function<void(SyncCoordinator::ItemSyncChoice, const UUID&)> setChoice;
        // Reads QR images in the background; none: on the calling thread.
        Executor* imageReader = nullptr;
    };
    // Keeps the item and then calls the answer (maybe before returning) once: none when it was kept, else the
    // failure's text for the sheet to show. Save stays off meanwhile.
    using SaveAnswer = std::function<void(std::optional<QString> failure)>;
    using SaveHandler = std::function<void(const ItemOverview&, const ItemDetails&, SaveAnswer)>;

    ItemEditor(ItemEditorForm form, Surroundings surroundings, SaveHandler onSave, std::function<void()> dismiss,
               QWidget* parent = nullptr);
    // Overwrites the field values it held (the form's and the one-line fields') before it goes.
    ~ItemEditor() override;

    const ItemEditorForm& form() const { return form_; }
    int editorHeight() const;

    void save();
    void cancel();
    // Says, or stops saying, that the item was deleted on another computer: Save brings it back, Cancel leaves it
    // deleted.
    void setDeletedElsewhere(bool deleted);

    // Parts the tests reach.
    QString heading() const;
    IconButton* favoriteButton() const { return favorite_; }
    PillButton* saveButton() const { return save_; }
    PillButton* cancelButton() const { return cancel_; }
    QWidget* syncRow() const { return syncRow_; }
    QLineEdit* usernameField() const { return username_; }
    QLineEdit* titleField() const { return title_; }
    QLabel* unreadableNotice() const { return unreadable_; }
    // The notice that the item was deleted elsewhere; hidden unless it was.
    QLabel* deletedNotice() const { return deleted_; }
    // Why the last save failed; hidden until one does.
    QLabel* saveError() const { return saveError_; }
    // The editing widget of a field key (a QLineEdit, QPlainTextEdit or AuthenticatorKeyField), or null.
    QWidget* fieldEditor(const std::string& key) const;
    IconButton* revealButton(const std::string& key) const;
    IconButton* generateButton(const std::string& key) const;
    // The link menu's entries as the menu would show them now.
    std::vector<MenuItem> linkMenuItems();
    // The names shown for the linked applications, in order; empty while the empty state shows.
    QStringList linkedNames() const;
    QWidget* appsEmptyState() const { return appsEmpty_; }
    void unlink(const std::string& id);

  protected:
    // Return and Enter that no field or button took: Save, when it is offered.
    void keyPressEvent(QKeyEvent* event) override;
    // The first time the sheet shows, the cursor goes to Title, where a person starts typing.
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeDetails();
    QWidget* makeSecrets();
    QWidget* makeApps();
    QWidget* makeFooter();
    QWidget* secretField(const std::string& key);
    void setField(const std::string& key, const QString& value);
    void applyRevealed(const std::string& key);
    void refreshFavorite();
    void refreshSave();
    void refreshApps();

    ItemEditorForm form_;
    Surroundings surroundings_;
    CallingThreadExecutor callingThread_;
    SaveHandler onSave_;
    bool saving_ = false;  // a save was handed on and has not been answered
    std::function<void()> dismiss_;

    IconButton* favorite_ = nullptr;
    QLineEdit* title_ = nullptr;
    bool shownBefore_ = false;
    QLineEdit* username_ = nullptr;
    QWidget* syncRow_ = nullptr;
    QLabel* unreadable_ = nullptr;
    QLabel* deleted_ = nullptr;
    std::map<std::string, QWidget*> editors_;
    std::map<std::string, IconButton*> reveals_;
    std::map<std::string, IconButton*> generates_;
    AuthenticatorKeyField* keyField_ = nullptr;
    QWidget* appsEmpty_ = nullptr;
    QVBoxLayout* appRows_ = nullptr;
    QLabel* saveError_ = nullptr;
    PillButton* save_ = nullptr;
    PillButton* cancel_ = nullptr;
};

}  // namespace drovane
