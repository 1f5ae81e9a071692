/*
 * Maps each item kind to its raw value, display name, main secret field and ordered field keys
 * through one static table read by position. Every accessor goes through describe, which indexes
 * the table by the kind's enum value, so the rows must stay in the enum's declaration order. The
 * case lists and the set of secret keys are separate function-local statics, built once on first
 * use and kept for the life of the program, so the references handed out stay valid.
 */
#include "Model/ItemType.h"

namespace drovane {

namespace {

struct Description {
    std::string rawValue;
    std::string displayName;
    std::string primarySecretField;
    std::vector<std::string> fieldKeys;
};

// Indexed by ItemType::Value.
const std::vector<Description>& descriptions() {
    // A new kind needs a row here at the position of its enum value; a row out of place hands one
    // kind another kind's names and fields.
    static const std::vector<Description> table = {
        {"login", "Login", "password", {"password", "totpSeed", "notes"}},
        {"apiKey", "API Key", "apiKey", {"apiKey", "secret", "endpoint", "notes"}},
        {"dbCredential", "Database", "password", {"host", "port", "database", "password", "connectionString", "notes"}},
        {"webhook", "Webhook", "url", {"url", "secret", "notes"}},
        {"secureNote", "Secure Note", "notes", {"notes"}},
        {"sshKey", "SSH Key", "privateKey", {"privateKey", "publicKey", "passphrase", "host", "notes"}},
        {"category", "Category", "name", {"icon", "color"}},
    };
    return table;
}

const Description& describe(ItemType type) { return descriptions()[static_cast<size_t>(type)]; }

}  // namespace

const std::vector<ItemType>& ItemType::allCases() {
    static const std::vector<ItemType> cases = {login, apiKey, dbCredential, webhook, secureNote, sshKey, category};
    return cases;
}

const std::vector<ItemType>& ItemType::userTypes() {
    static const std::vector<ItemType> cases = {login, apiKey, dbCredential, webhook, secureNote, sshKey};
    return cases;
}

const std::set<std::string>& ItemType::secretFieldKeys() {
    static const std::set<std::string> keys = {"password",   "totpSeed",   "apiKey",          "secret",
                                               "privateKey", "passphrase", "connectionString"};
    return keys;
}

// A linear, case-sensitive scan over every kind, so "Login" gives nullopt because the raw value is
// "login".
std::optional<ItemType> ItemType::fromRawValue(std::string_view text) {
    for (ItemType type : allCases())
        if (describe(type).rawValue == text) return type;
    return std::nullopt;
}

const std::string& ItemType::rawValue() const { return describe(*this).rawValue; }
const std::string& ItemType::displayName() const { return describe(*this).displayName; }
const std::string& ItemType::primarySecretField() const { return describe(*this).primarySecretField; }
const std::vector<std::string>& ItemType::fieldKeys() const { return describe(*this).fieldKeys; }

JSONCoding::JSON ItemType::toJSON() const { return rawValue(); }

ItemType ItemType::fromJSON(const JSONCoding::JSON& json) {
    if (!json.is_string()) throw JSONCoding::Error("item type is not a string");
    // Reading the string by reference keeps the lookup from copying it.
    auto type = fromRawValue(json.get_ref<const std::string&>());
    if (!type) throw JSONCoding::Error("unknown item type");
    return *type;
}

}  // namespace drovane
