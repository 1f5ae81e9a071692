#pragma once
// The rules of the lock screen's two forms, as pure functions of what the user typed. The lock form asks for any
// master password; the create form asks for one of at least eight characters, typed twice. Characters are
// user-perceived characters (extended grapheme clusters: an emoji built from several code points counts once), and
// the two texts match when they are canonically equivalent (NFC), so a precomposed letter matches its decomposed
// form.

#include <QString>

namespace drovane::UnlockForm {

enum class Face {
    lock,    // a vault exists: the master password unlocks it
    create,  // no vault yet: the master password of a new one, with its confirmation
};

inline constexpr int minimumLength = 8;

// The number of user-perceived characters of `text`.
int characterCount(const QString& text);
// Whether the confirmation matches the password (canonical equivalence).
bool matches(const QString& password, const QString& confirm);

// Whether the form may be submitted: lock, a non-empty password; create, at least minimumLength characters and a
// matching confirmation.
bool valid(Face face, const QString& password, const QString& confirm);

// The line under the create form, the first that applies: how long the password must be, how short it is, that the
// two differ, that they match, or that the confirmation is still missing.
QString createHint(const QString& password, const QString& confirm);
// True when the hint reports a problem: a password of 1 to 7 characters, or a confirmation that differs.
bool createHintIsProblem(const QString& password, const QString& confirm);

}  // namespace drovane::UnlockForm
