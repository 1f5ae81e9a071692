// The stored form of the look overrides, apart from the store: it needs neither the user defaults nor the Qt object
// model, so the fuzz target builds it alone.

#include "Bytes.h"
#include "Main/MenuLookStore.h"
#include "Model/JSONCoding.h"

namespace drovane {

using OrderedJSON = nlohmann::ordered_json;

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
