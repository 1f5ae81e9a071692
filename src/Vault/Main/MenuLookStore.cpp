#include "Main/MenuLookStore.h"

#include "Bytes.h"
#include "Model/JSONCoding.h"
#include "Session/AppSettings.h"
#include "VaultError.h"

namespace drovane {

using OrderedJSON = nlohmann::ordered_json;

MenuLookStore::MenuLookStore(AppSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    const std::optional<std::string> stored = settings_.string(menuLooksKey);
    if (!stored) return;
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
    ++revision_;
    try {
        settings_.set(menuLooksKey, encode(overrides_));
    } catch (const VaultError&) {
        // The looks stay changed for this run; the next change writes them all again.
    }
    emit changed(revision_);
}

std::string MenuLookStore::encode(const Overrides& overrides) {
    OrderedJSON object = OrderedJSON::object();
    for (const auto& [key, look] : overrides)
        object[key] = OrderedJSON{{"icon", look.icon.toStdString()}, {"color", look.color.toStdString()}};
    return object.dump();
}

std::optional<MenuLookStore::Overrides> MenuLookStore::decode(const std::string& text) {
    OrderedJSON object;
    try {
        object = JSONCoding::parse<OrderedJSON>(asBytes(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!object.is_object()) return std::nullopt;
    Overrides overrides;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_object()) return std::nullopt;
        const auto icon = value.find("icon");
        const auto color = value.find("color");
        if (icon == value.end() || !icon->is_string() || color == value.end() || !color->is_string())
            return std::nullopt;
        overrides[key] = MenuLook{QString::fromStdString(icon->get<std::string>()),
                                  QString::fromStdString(color->get<std::string>())};
    }
    return overrides;
}

}  // namespace drovane
