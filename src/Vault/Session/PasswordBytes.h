#pragma once
// A password or credential the user typed, as the vault core takes it, and how its copies go from memory.

#include <QString>
#include <string>

#include "Crypto/SecureBytes.h"

namespace drovane {

// The UTF-8 bytes of `password` in guarded memory. The intermediate buffer is wiped; the QString is the caller's.
SecureBytes passwordBytes(const QString& password);

// The UTF-8 of a typed secret, as the stores take a credential. The intermediate buffer is wiped; the result is the
// caller's to wipe (drovane::wipe) before it goes.
std::string secretUtf8(const QString& text);

// Empties `text`, overwriting its characters first when no other string shares them. A shared text is only let go:
// the storage is its other holders' (a text field overwrites its own, SecretText).
void wipe(QString& text);

// Wipes a password as soon as the background work that used it ends, however it ends: the work's closure, which
// holds the password, lives on until its result has been delivered.
struct WipeOnExit {
    SecureBytes& secret;
    ~WipeOnExit() { secret.wipe(); }
};

}  // namespace drovane
