#pragma once
// The content of the quick-access panel, without its widgets: the search over the session's items ranked for the
// application that was in front, the highlighted result, the keyboard actions on it (copy or type a value), the
// confirmation or error in the footer, and the master password of the locked face. The panel's widgets show this
// state and forward keys and clicks; everything they show is decided here. Main thread only.
//
// Lifecycle: the model lives as long as the panel. Every showing of the panel resets the query, both messages and
// the selection (the first result) and asks for the focus; hiding keeps the query and the messages, but wipes the
// typed master password, so that it never outlives the panel on screen (an auto-lock later finds no password
// waiting in the field).

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Model/ItemOverview.h"
#include "Session/Scheduler.h"
#include "UUID.h"

namespace drovane {

class AppSettings;
class QuickAccessActions;
class QuickAccessController;
class VaultSession;

class QuickAccessModel : public QObject {
    Q_OBJECT
  public:
    static constexpr int resultLimit = 8;
    // How long a confirmed copy stays on screen before the panel hides, on the monotonic clock.
    static constexpr double closeDelay = 0.35;

    struct Services {
        VaultSession& session;  // state, index, unlocking
        QuickAccessActions& actions;
        QuickAccessController& controller;  // the remembered application; hides and shows the panel
        AppSettings& settings;              // "autoTypeEnabled", for the typing hints
        Scheduler& scheduler;               // the delayed hide
        // Brings up the main window (before the first vault, where one is made); none: the panel only hides.
        std::function<void()> openMainWindow = {};
    };
    // Every reference must outlive the model. Follows the controller's showings and hidings and the session's state.
    explicit QuickAccessModel(Services services, QObject* parent = nullptr);

    // MARK: What the panel shows

    // The search face while the session is unlocked; the locked face otherwise (also without a vault).
    bool showsSearch() const;

    const QString& query() const { return query_; }
    // At most resultLimit items for the query, ranked for the remembered application; empty while not unlocked.
    std::vector<ItemOverview> results() const;
    // The highlighted result; nullopt when none is, or the one selected is not among the current results.
    std::optional<ItemOverview> selectedItem() const;
    const std::optional<UUID>& selected() const { return selected_; }

    // The remembered application's name for the capsule beside the field; nullopt without an application.
    std::optional<QString> appName() const;
    // "Items for <app>" when a result is linked to the remembered application, else "Search Drovane".
    QString prompt() const;
    // "No items yet" for an empty query, else "No matches"; meant for when there are no results.
    QString emptyText() const;
    // "copy " and the selected item's main secret field as it reads in a sentence ("copy API key"); "copy password"
    // without a selection.
    QString copyHint() const;
    // The hints "copy username" and "copy one-time code" are shown: the selected item has that to copy.
    bool offersUsername() const;
    bool offersOneTimeCode() const;
    // The typing hints are shown: an application is remembered and "autoTypeEnabled" is on.
    bool showsTypingHints() const;
    // "type into " and appName().
    QString typeHint() const;

    // The footer's message: an error (orange) takes precedence over a confirmation (green) until the next showing.
    const std::optional<QString>& typeError() const { return typeError_; }
    const std::optional<QString>& copiedTitle() const { return copiedTitle_; }

    // MARK: The locked face

    // Whether the active workspace has a vault. Without one the locked face says so and offers the main window, where
    // a vault is created or connected, in place of the master-password field.
    bool hasVault() const;
    const QString& password() const { return password_; }
    // The failure of the last unlock started here (for example "Wrong password or corrupted data."), until the next
    // attempt or showing.
    const std::optional<QString>& unlockError() const { return unlockError_; }
    bool offersTouchID() const;
    bool isBusy() const;

    // MARK: Input

    void setQuery(const QString& query);  // the selection becomes the first result
    void setPassword(const QString& password);
    // The pointer entered a row, or the test picks one.
    void select(const UUID& id);
    // ↓ and ↑: moves the selection by `delta` within the results, stopping at either end; from no selection it moves
    // as from the first result.
    void move(int delta);
    // Return in the search field, with the modifiers held: Shift types the main secret, else Alt types the user name,
    // else Meta copies the one-time code, else Ctrl copies the user name, else the main secret is copied. Nothing
    // without a selected item.
    void pressReturn(Qt::KeyboardModifiers modifiers);
    // A click on a row: selects it and copies its main secret.
    void activate(const UUID& id);

    // Copies the selected item's main secret (false) or user name (true). On success the confirmation names the item
    // and the panel hides closeDelay later; when there is nothing to copy or it cannot be read, the footer says so
    // and the panel stays.
    void act(bool copyUsername);
    // Copies the selected item's one-time code; "<title> has no one-time code" when there is none.
    void copyCode();
    // Hides the panel, then types `field` (nullopt: the main secret) of the selected item into the remembered
    // application. A failure shows the panel again, reset, with the failure in the footer.
    void typeSelected(const std::optional<std::string>& field);

    // Return in the master-password field: unlocks with the typed password. On success the password is emptied and
    // the first result highlighted; on failure the text stays, unlockError says why and passwordRejected is emitted.
    // Nothing without a vault.
    void submitPassword();
    // The Touch ID button; also started by each showing while the vault is locked and has a Touch ID slot.
    void unlockWithTouchID();
    // Before the first vault: hides the panel and brings up the main window.
    void openMainWindow();

  signals:
    // Anything shown above changed.
    void changed();
    // The panel was shown: the search field (or the master-password field) should take the keyboard.
    void focusRequested();
    // An unlock started here failed: the password stays, to be replaced by what the person types next.
    void passwordRejected();

  private:
    void resetOnShow();
    void panelHidden();
    void sessionStateChanged();
    void sessionBusyChanged();
    void selectFirstResult();
    void confirmCopy(QString title);
    void showProblem(QString text);
    void wipePassword();

    Services services_;
    QString query_;
    std::optional<UUID> selected_;
    QString password_;
    std::optional<QString> copiedTitle_;
    std::optional<QString> typeError_;
    std::optional<QString> unlockError_;
    bool unlockInFlight_ = false;
    // A newer showing cancels it: a panel called up again within closeDelay of a copy stays up.
    ScheduledCall pendingHide_;
    ScheduledCall pendingSelection_;
};

}  // namespace drovane
