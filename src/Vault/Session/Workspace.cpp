#include "Session/Workspace.h"

#include "Model/JSONCoding.h"

namespace drovane {

using namespace JSONCoding;

nlohmann::ordered_json Workspace::toJSON() const {
    nlohmann::ordered_json value = {{"id", id.uuidString()}, {"name", name}, {"path", path}};
    if (iconName) value["iconName"] = *iconName;
    if (colorName) value["colorName"] = *colorName;
    return value;
}

Workspace Workspace::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) throw Error("a workspace is not a JSON object");
    Workspace workspace{toUUID(required(value, "id")), toString(required(value, "name")),
                        toString(required(value, "path")), std::nullopt, std::nullopt};
    if (const auto* icon = optional(value, "iconName")) workspace.iconName = toString(*icon);
    if (const auto* color = optional(value, "colorName")) workspace.colorName = toString(*color);
    return workspace;
}

}  // namespace drovane
