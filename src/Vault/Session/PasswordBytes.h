#pragma once
// A password the user typed, as the vault core takes it.

#include <QString>

#include "Crypto/SecureBytes.h"

namespace drovane {

// The UTF-8 bytes of `password` in guarded memory. The intermediate buffer is wiped; the QString is the caller's.
SecureBytes passwordBytes(const QString& password);

// Wipes a password as soon as the background work that used it ends, however it ends: the work's closure, which
// holds the password, lives on until its result has been delivered.
struct WipeOnExit {
    SecureBytes& secret;
    ~WipeOnExit() { secret.wipe(); }
};

}  // namespace drovane
