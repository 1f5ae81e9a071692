#pragma once
// The ten fixed entries of the menu column: four vault views and one per user item kind, each with its title and
// default look. Raw values (and ids) are the case names. Pure and thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Main/MenuLook.h"
#include "Main/SidebarSelection.h"
#include "Model/ItemType.h"

namespace drovane {

class MenuEntry {
  public:
    enum Value : uint8_t { home, all, favorites, recent, login, apiKey, dbCredential, webhook, secureNote, sshKey };

    constexpr MenuEntry(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The ten entries in declaration order.
    static const std::array<MenuEntry, 10>& allCases();
    // The entry whose raw value is exactly `text` (case-sensitive), else nullopt.
    static std::optional<MenuEntry> fromRawValue(std::string_view text);
    // The entry of a user item kind; nullopt for the internal category kind.
    static std::optional<MenuEntry> fromType(ItemType type);

    const std::string& rawValue() const;
    const std::string& id() const { return rawValue(); }
    // "Overview", "All items", ..., and the kinds' display names.
    QString title() const;
    // Note that dbCredential's icon is "drovane.database" and secureNote's "drovane.note".
    MenuLook defaultLook() const;
    // The item kind of the six kind entries; nullopt for the vault views.
    std::optional<ItemType> itemType() const;
    // What a row or rail item of this entry selects: the vault view of the same name, or the kind.
    SidebarSelection target() const;

  private:
    Value value_;
};

}  // namespace drovane

template <>
struct std::hash<drovane::MenuEntry> {
    size_t operator()(drovane::MenuEntry entry) const noexcept { return std::hash<int>()(entry); }
};
