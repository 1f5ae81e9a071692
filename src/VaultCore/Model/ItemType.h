#pragma once
// The kinds of item: for each, its detail fields in order and its main secret field. Categories are items of the
// `category` kind. Raw values (and the JSON form) are the case names.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Model/JSONCoding.h"

namespace drovane {

class ItemType {
  public:
    enum Value : uint8_t { login, apiKey, dbCredential, webhook, secureNote, sshKey, category };

    constexpr ItemType(Value value) : value_(value) {}
    // Compares and switches as its case.
    constexpr operator Value() const { return value_; }

    // Every kind in declaration order; `userTypes` is the same without `category`.
    static const std::vector<ItemType>& allCases();
    static const std::vector<ItemType>& userTypes();
    // The fields whose earlier values go to the history, whatever the kind.
    static const std::set<std::string>& secretFieldKeys();

    // nullopt for a text that names no kind.
    static std::optional<ItemType> fromRawValue(std::string_view text);
    const std::string& rawValue() const;
    const std::string& id() const { return rawValue(); }
    const std::string& displayName() const;
    // The main secret field; the category kind names "name", which is not among its field keys.
    const std::string& primarySecretField() const;
    const std::vector<std::string>& fieldKeys() const;

    JSONCoding::JSON toJSON() const;
    // Throws JSONCoding::Error for anything but one of the raw values as a string.
    static ItemType fromJSON(const JSONCoding::JSON& json);

  private:
    Value value_;
};

}  // namespace drovane

template <>
struct std::hash<drovane::ItemType> {
    size_t operator()(drovane::ItemType type) const noexcept { return std::hash<int>()(type); }
};
