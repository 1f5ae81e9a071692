/*
 * Converts a Workspace to and from its JSON object, and a list of them to and from the JSON text
 * kept in the user defaults. decodeList parses the text and runs fromJSON on each element, turning
 * any JSONCoding::Error into nullopt; encodeList builds an array of toJSON objects and dumps it.
 */
#include "Session/Workspace.h"

#include "Model/JSONCoding.h"

namespace drovane {

using namespace JSONCoding;

nlohmann::ordered_json Workspace::toJSON() const {
    nlohmann::ordered_json value = {{"id", id.uuidString()}, {"name", name}, {"path", path}};
    // Absent looks are left out of the object, never written as null.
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

std::optional<std::vector<Workspace>> Workspace::decodeList(std::string_view text) {
    JSON array;
    try {
        array = JSONCoding::decode(asBytes(text));
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!array.is_array()) return std::nullopt;
    std::vector<Workspace> workspaces;
    try {
        // One bad element discards everything: an array holding a good workspace and an object
        // without "path" gives nullopt.
        for (const auto& element : array) workspaces.push_back(fromJSON(element));
    } catch (const Error&) {
        return std::nullopt;
    }
    return workspaces;
}

std::optional<std::string> Workspace::encodeList(const std::vector<Workspace>& workspaces) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Workspace& workspace : workspaces) array.push_back(workspace.toJSON());
    try {
        // nlohmann's dump throws type_error for a string that is not valid UTF-8; that becomes
        // nullopt.
        return array.dump();
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

}  // namespace drovane
