/*
 * Keeps the look overrides in memory, loading them once from the settings at construction. look()
 * and isCustomised() read only that map. set() and reset() edit it and then go through
 * commitChange(), which bumps the revision, writes the whole map back and emits changed().
 */
#include "Main/MenuLookStore.h"

#include "Session/AppSettings.h"
#include "VaultError.h"

namespace drovane {

MenuLookStore::MenuLookStore(AppSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    const std::optional<std::string> stored = settings_.string(menuLooksKey);
    if (!stored) return;
    // If decoding fails, overrides_ stays empty and the stored text is not touched here.
    if (std::optional<Overrides> decoded = decode(*stored)) overrides_ = std::move(*decoded);
}

MenuLook MenuLookStore::look(MenuEntry entry) const {
    const auto found = overrides_.find(entry.rawValue());
    return found != overrides_.end() ? found->second : entry.defaultLook();
}

bool MenuLookStore::isCustomised(MenuEntry entry) const {
    return overrides_.find(entry.rawValue()) != overrides_.end();
}

void MenuLookStore::set(MenuEntry entry, std::optional<QString> icon, std::optional<QString> color) {
    const MenuLook current = look(entry);
    // Example: set(login, "drovane.key", nullopt) on a default login gives {"drovane.key",
    // "blue"}, which differs from the default and so is stored.
    const MenuLook chosen{icon.value_or(current.icon), color.value_or(current.color)};
    if (chosen == entry.defaultLook())
        overrides_.erase(entry.rawValue());
    else
        overrides_[entry.rawValue()] = chosen;
    commitChange();
}

void MenuLookStore::reset(MenuEntry entry) {
    overrides_.erase(entry.rawValue());
    commitChange();
}

void MenuLookStore::commitChange() {
    // The revision rises before the write, so changed() carries the new value even when the write
    // throws.
    ++revision_;
    try {
        settings_.set(menuLooksKey, encode(overrides_));
    } catch (const VaultError&) {
        // The looks stay changed for this run; the next change writes them all again.
    }
    emit changed(revision_);
}

}  // namespace drovane
