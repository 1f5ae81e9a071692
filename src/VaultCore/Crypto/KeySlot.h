#pragma once
// One wrapped copy of the vault key. A password slot seals it under the Argon2id key-encryption key of the master
// password; a Secure Enclave (hardware-key) slot seals it under a key agreed with a hardware P-256 key (see
// SecureEnclaveSlot). Slots are immutable values; all operations are stateless and thread-safe.
//
// JSON: {"password": {"params": <KDFParams>, "wrappedKey": Base64}} or
//       {"secureEnclave": {"keyData": Base64, "wrappedKey": Base64}}.

#include <string_view>
#include <variant>

#include "Bytes.h"
#include "Crypto/KDFParams.h"
#include "Crypto/SecureBytes.h"
#include "Model/JSONCoding.h"

namespace drovane {

class KeySlot {
  public:
    // Associated data of the slots' sealed boxes. Part of the vault format: these never change.
    static constexpr std::string_view passwordAAD = "drovane.v1.slot.passwd";
    static constexpr std::string_view secureEnclaveAAD = "drovane.v1.slot.enclave.wrap";

    struct Password {
        KDFParams params;
        Bytes wrappedKey;  // the sealed box of the vault key: 72 bytes for a 32-byte key
        bool operator==(const Password&) const = default;
    };
    struct SecureEnclave {
        Bytes keyData;     // the hardware key's opaque data representation
        Bytes wrappedKey;  // 64-byte raw ephemeral public key, then the sealed box of the vault key
        bool operator==(const SecureEnclave&) const = default;
    };

    KeySlot(Password slot) : value_(std::move(slot)) {}       // NOLINT(google-explicit-constructor)
    KeySlot(SecureEnclave slot) : value_(std::move(slot)) {}  // NOLINT(google-explicit-constructor)

    // Seals `vaultKey` under the key-encryption key of `password` with `params`. Throws VaultError: corruptHeader
    // for parameters out of range, cryptoFailure when Argon2id or sealing fails.
    static KeySlot makePassword(const SecureBytes& password, const SecureBytes& vaultKey, const KDFParams& params);

    // The vault key of a password slot (its length is not checked). Throws VaultError: authenticationFailed for a
    // wrong password or a Secure Enclave slot (without running Argon2id), corruptHeader for parameters out of range,
    // cryptoFailure when Argon2id fails.
    SecureBytes unwrap(const SecureBytes& password) const;

    bool isPassword() const { return std::holds_alternative<Password>(value_); }
    bool isSecureEnclave() const { return std::holds_alternative<SecureEnclave>(value_); }
    // The slot's case, or null for the other one.
    const Password* asPassword() const { return std::get_if<Password>(&value_); }
    const SecureEnclave* asSecureEnclave() const { return std::get_if<SecureEnclave>(&value_); }

    JSONCoding::JSON toJSON() const;
    // Throws JSONCoding::Error: "Invalid number of keys found, expected one." unless exactly one of "password" and
    // "secureEnclave" is present (other members are ignored); an ordinary decoding error for a missing or mistyped
    // member inside.
    static KeySlot fromJSON(const JSONCoding::JSON& json);

    bool operator==(const KeySlot&) const = default;

  private:
    std::variant<Password, SecureEnclave> value_;
};

}  // namespace drovane
