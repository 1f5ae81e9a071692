#pragma once
// One vault folder the user can switch to, and its JSON form in the workspace list.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UUID.h"

namespace drovane {

struct Workspace {
    UUID id;                              // fixed at creation; what "activeWorkspace" names
    std::string name;                     // display name
    std::string path;                     // absolute path of the vault folder
    std::optional<std::string> iconName;  // the look; both absent when never given one (screens supply their own)
    std::optional<std::string> colorName;

    bool operator==(const Workspace&) const = default;

    // {"id": upper-case UUID text, "name", "path", then "iconName" and "colorName" only when present}, in that
    // order.
    nlohmann::ordered_json toJSON() const;
    // Needs "id" (a UUID in either case), "name" and "path" as text; a missing or null "iconName" or "colorName"
    // reads as absent; other members are ignored. Throws JSONCoding::Error for anything else.
    static Workspace fromJSON(const nlohmann::json& value);

    // The workspace list as the user defaults keep it: the JSON text of an array of fromJSON's objects. Nullopt when
    // the text is not such an array (one bad element spoils the list). Never throws.
    static std::optional<std::vector<Workspace>> decodeList(std::string_view text);
    // The array's compact text, members in toJSON's order; nullopt when a text member is not UTF-8.
    static std::optional<std::string> encodeList(const std::vector<Workspace>& workspaces);
};

}  // namespace drovane
