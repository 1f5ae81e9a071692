/*
 * Creates and opens password slots, and turns either kind of slot into its JSON object and back.
 * makePassword and unwrap both derive the key-encryption key with Argon2id from the slot's
 * parameters, then seal or open the vault key under passwordAAD.
 */
#include "Crypto/KeySlot.h"

#include "Crypto/AEAD.h"
#include "Crypto/KDF.h"
#include "VaultError.h"

namespace drovane {

// Fixes the lengths of the format's associated-data strings at compile time, so an edited constant
// fails the build.
static_assert(KeySlot::passwordAAD.size() == 22 && KeySlot::secureEnclaveAAD.size() == 28);

KeySlot KeySlot::makePassword(const SecureBytes& password, const SecureBytes& vaultKey, const KDFParams& params) {
    SecureBytes kek = KDF::deriveKEK(password, params);  // wiped on every way out by its destructor
    return KeySlot(Password{params, AEAD::seal(vaultKey, kek, asBytes(passwordAAD))});
}

SecureBytes KeySlot::unwrap(const SecureBytes& password) const {
    const Password* slot = asPassword();
    // The kind check comes before deriveKEK, so a hardware-key slot fails without spending
    // Argon2id's memory and time.
    if (slot == nullptr) throw VaultError::authenticationFailed();
    SecureBytes kek = KDF::deriveKEK(password, slot->params);
    return AEAD::open(slot->wrappedKey, kek, asBytes(passwordAAD));
}

JSONCoding::JSON KeySlot::toJSON() const {
    using JSON = JSONCoding::JSON;
    if (const Password* slot = asPassword()) {
        return JSON{
            {"password", JSON{{"params", slot->params.toJSON()}, {"wrappedKey", JSONCoding::bytes(slot->wrappedKey)}}}};
    }
    // The variant has only two cases, so a slot that is not a password slot must be a Secure
    // Enclave slot here.
    const SecureEnclave& slot = std::get<SecureEnclave>(value_);
    return JSON{{"secureEnclave", JSON{{"keyData", JSONCoding::bytes(slot.keyData)},
                                       {"wrappedKey", JSONCoding::bytes(slot.wrappedKey)}}}};
}

KeySlot KeySlot::fromJSON(const JSONCoding::JSON& json) {
    if (!json.is_object()) throw JSONCoding::Error("key slot is not an object");
    bool hasPassword = json.contains("password");
    bool hasSecureEnclave = json.contains("secureEnclave");
    // Equal flags cover both bad cases: both members present, or neither.
    if (hasPassword == hasSecureEnclave) throw JSONCoding::Error("Invalid number of keys found, expected one.");
    if (hasPassword) {
        const auto& body = json.at("password");
        return KeySlot(Password{KDFParams::fromJSON(JSONCoding::required(body, "params")),
                                JSONCoding::toBytes(JSONCoding::required(body, "wrappedKey"))});
    }
    const auto& body = json.at("secureEnclave");
    return KeySlot(SecureEnclave{JSONCoding::toBytes(JSONCoding::required(body, "keyData")),
                                 JSONCoding::toBytes(JSONCoding::required(body, "wrappedKey"))});
}

}  // namespace drovane
