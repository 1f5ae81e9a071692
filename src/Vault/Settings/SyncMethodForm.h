#pragma once
// The state behind the Sync settings page's method form: the draft being edited, the outcome of the last Test or
// Save, and the two running flags, with the page's Test and Save sequences over the session's synchroniser. The
// page's widgets stay thin over it. Main thread only.
//
//   test()  commits the draft and asks the synchroniser's connection test (an empty secret uses the stored one);
//           its text (the check's report or the described failure) becomes message. Stores nothing.
//   save()  commits the draft; WebDAV and S3 must first pass the connection check (a failure becomes message and
//           nothing is stored); then apply() stores the method, the typed secret when there is one, and starts a
//           sync. Success: the draft's secret is emptied and message is "Saved." (until a sync fails: the
//           synchroniser's status says why then); a failure of apply() becomes message and the draft stays as it
//           was. The other fields keep their text as typed.
// Test and Save each disable only themselves while they run; a result that arrives after the form is gone is
// dropped. The typed secret is overwritten in memory once it has served: after a successful Save, when the stored
// method becomes the draft again (reload, forget: also when the vault locks) and when the form goes; the copies
// Test and Save hand on are overwritten when they end.

#include <QObject>
#include <QString>
#include <optional>

#include "Settings/RemoteDraft.h"

namespace drovane {

class SyncCoordinator;

class SyncMethodForm : public QObject {
    Q_OBJECT
  public:
    static inline const QString savedText = QStringLiteral("Saved.");

    // `sync` must outlive the form.
    explicit SyncMethodForm(SyncCoordinator& sync, QObject* parent = nullptr);
    ~SyncMethodForm() override;

    // The draft, edited in place by the form's fields; call edited() after each change, which also drops the
    // message of the last Test or Save.
    RemoteDraft& draft() { return draft_; }
    const RemoteDraft& draft() const { return draft_; }
    void edited();
    // The stored method becomes the draft again (each time the page comes on screen).
    void reload();
    // reload(), and the message goes (the page went away); a Test or Save still running reports as before.
    void forget();

    const std::optional<QString>& message() const { return message_; }
    // The message tells of a failure (a Test or Save that did not pass), not a success.
    bool messageIsFailure() const { return messageIsFailure_; }
    bool testing() const { return testing_; }
    bool saving() const { return saving_; }

    // A complete draft of a kind other than off, while no test runs.
    bool canTest() const;
    // A complete draft, while no save runs, that differs from the stored method or carries a typed secret.
    bool canSave() const;
    // Whether a credential is stored for the kind of method the draft commits to.
    bool secretSaved() const;

    void test();
    void save();

  signals:
    // After any change of the draft, message, testing or saving.
    void changed();

  private:
    void finishSave(const RemoteConfig& config, const RemoteSecret& secret);
    void setMessage(QString text, bool failure);

    SyncCoordinator& sync_;
    RemoteDraft draft_;
    std::optional<QString> message_;
    bool messageIsFailure_ = false;
    bool testing_ = false;
    bool saving_ = false;
};

}  // namespace drovane
