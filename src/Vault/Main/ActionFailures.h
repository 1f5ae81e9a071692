#pragma once
// What the unlocked window says about an action that failed: the person's action and its subject in plain words,
// then why, until the person dismisses it or starts the next action. The session reports failures only as its
// lastError text, which may name a step and a temporary file ("open .<id>.vitem.tmp-<id>: Permission denied"); a
// screen names the action it is about to take with begin(), and the next failure the session reports while unlocked
// becomes message() ("Couldn't rotate “Mail”. The vault folder can't be written: Permission denied."). The session's
// lastError takes the same plain text, so the lock screen never shows the raw one either. The name holds while the
// screen's call to the session runs (begin() returns a Naming that ends it), so a later failure of something else
// (a sync, the browser) is never told as this action's.
//
// One per session, made on first use as the session's child (of()). Failures while locked or without a vault are
// the lock screen's and are left alone. Main thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace drovane {

class VaultSession;

class ActionFailures : public QObject {
    Q_OBJECT
  public:
    // The session's one instance.
    static ActionFailures& of(VaultSession& session);

    // The plain words for a failure's text: a vault file that could not be written or read becomes a sentence
    // about the vault folder with the system's reason; any other text is kept as it is (the errors' fixed texts
    // are plain already).
    static QString plainReason(const QString& text);
    // "Couldn't <action> “<subject>”. <reason>" (no subject: "Couldn't <action>. <reason>"); without an action only
    // the reason.
    static QString describe(const QString& action, const QString& subject, const QString& reason);

    // Names the action while it lives, unless a later action was begun meanwhile; move-only. An action whose vault
    // write comes back later keeps its Naming until then.
    class [[nodiscard]] Naming {
      public:
        Naming(ActionFailures* failures, uint64_t serial) : failures_(failures), serial_(serial) {}
        Naming(Naming&& other) noexcept : failures_(std::exchange(other.failures_, nullptr)), serial_(other.serial_) {}
        Naming& operator=(Naming&&) = delete;
        ~Naming() {
            if (failures_) failures_->endAction(serial_);
        }

      private:
        ActionFailures* failures_;
        uint64_t serial_;
    };

    // A `done` for the session's item writes that keeps `naming` until the write comes back.
    static std::function<void(bool)> holding(Naming naming);

    // The person starts `action` (a verb: "rotate", "delete", "save") on `subject` (an item's title, a category's
    // or workspace's name; may be empty): the message and the session's lastError of an earlier action go, and a
    // failure reported while the returned Naming lives is named after this action.
    Naming begin(const QString& action, const QString& subject = {});
    // The person starts an action on a screen that tells its own failures (a settings page): as begin(), but a
    // failure reported while the returned Naming lives stays off the window's bar and keeps its own text.
    Naming beginElsewhere();
    // The text the window shows, or nullopt.
    const std::optional<QString>& message() const { return message_; }
    // The person closed the message (or the vault locked): it goes, and with it the session's lastError when that is
    // still the message.
    void dismiss();

  signals:
    void messageChanged();

  private:
    explicit ActionFailures(VaultSession& session);
    void endAction(uint64_t serial);
    void follow();
    void setMessage(std::optional<QString> text);

    VaultSession& session_;
    QString action_;
    QString subject_;
    bool elsewhere_ = false;  // the action begun last tells its failure on its own screen
    uint64_t serial_ = 0;  // of the action begun last
    std::optional<QString> message_;
};

}  // namespace drovane
