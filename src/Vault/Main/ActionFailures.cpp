#include "Main/ActionFailures.h"

#include <QRegularExpression>

#include "Session/VaultSession.h"

namespace drovane {

ActionFailures& ActionFailures::of(VaultSession& session) {
    if (auto* existing = session.findChild<ActionFailures*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new ActionFailures(session);
}

ActionFailures::ActionFailures(VaultSession& session) : QObject(&session), session_(session) {
    connect(&session_, &VaultSession::lastErrorChanged, this, &ActionFailures::follow);
    // The unlocked window showed it; the lock screen has its own failures to tell.
    connect(&session_, &VaultSession::stateChanged, this, [this] {
        if (session_.state() != VaultSession::State::unlocked) dismiss();
    });
}

QString ActionFailures::plainReason(const QString& text) {
    // The steps of the vault's file writes and reads, each followed by what it acted on (often a temporary file,
    // whose name means nothing to anybody: "link failed", "open folder …") and the system's description.
    static const QRegularExpression written(
        QStringLiteral("^(?:open|write|chmod|fsync|close|rename failed|link)(?: [^:]*)?: (.+)$"));
    static const QRegularExpression read(QStringLiteral("^read [^:]*: (.+)$"));
    if (const QRegularExpressionMatch match = written.match(text); match.hasMatch())
        return QStringLiteral("The vault folder can't be written: %1.").arg(match.captured(1));
    if (const QRegularExpressionMatch match = read.match(text); match.hasMatch())
        return QStringLiteral("The vault folder can't be read: %1.").arg(match.captured(1));
    return text;
}

QString ActionFailures::describe(const QString& action, const QString& subject, const QString& reason) {
    if (action.isEmpty()) return reason;
    const QString what = subject.isEmpty() ? action : action + QStringLiteral(" \u201C") + subject + u'\u201D';
    return QStringLiteral("Couldn't ") + what + QStringLiteral(". ") + reason;
}

std::function<void(bool)> ActionFailures::holding(Naming naming) {
    return [held = std::make_shared<Naming>(std::move(naming))](bool) {};
}

ActionFailures::Naming ActionFailures::begin(const QString& action, const QString& subject) {
    action_ = action;
    subject_ = subject;
    elsewhere_ = false;
    // Whatever the session said before is about an earlier action; clearing it also lets the same failure again
    // be heard as new.
    session_.setLastError(std::nullopt);
    setMessage(std::nullopt);
    return Naming(this, ++serial_);
}

ActionFailures::Naming ActionFailures::beginElsewhere() {
    Naming naming = begin(QString());
    elsewhere_ = true;
    return naming;
}

void ActionFailures::endAction(uint64_t serial) {
    if (serial != serial_) return;  // a later action names failures now
    action_.clear();
    subject_.clear();
    elsewhere_ = false;
}

void ActionFailures::dismiss() {
    if (message_ && session_.lastError() == message_) session_.setLastError(std::nullopt);
    setMessage(std::nullopt);
}

void ActionFailures::follow() {
    const std::optional<QString>& text = session_.lastError();
    if (!text || session_.state() != VaultSession::State::unlocked || text == message_) return;
    if (elsewhere_) {
        // Its own screen says it; a later failure is about something else.
        elsewhere_ = false;
        return;
    }
    const QString described = describe(action_, subject_, plainReason(*text));
    // One failure per named action: a later one is about something else the person did not name here.
    action_.clear();
    subject_.clear();
    setMessage(described);
    if (described != *text) session_.setLastError(described);
}

void ActionFailures::setMessage(std::optional<QString> text) {
    if (message_ == text) return;
    message_ = std::move(text);
    emit messageChanged();
}

}  // namespace drovane
