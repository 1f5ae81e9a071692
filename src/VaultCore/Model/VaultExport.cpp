#include "Model/VaultExport.h"

#include <cmath>
#include <cstdio>

namespace drovane::VaultExport {

namespace {

using JSON = JSONCoding::JSON;

// Seconds either side of 1970 that a date-time is written for: years up to about ±292 billion, beyond any clock.
constexpr double timeLimit = 9.2e18;
constexpr int64_t secondsPerDay = 86400;

std::optional<std::string> optionalString(const JSON& object, const char* key) {
    const JSON* value = JSONCoding::optional(object, key);
    return value ? std::optional(JSONCoding::toString(*value)) : std::nullopt;
}

Timestamp toTime(const JSON& value) {
    auto time = parseISO8601(JSONCoding::toString(value));
    if (!time) throw JSONCoding::Error("expected an ISO 8601 date-time");
    return *time;
}

}  // namespace

std::string iso8601(Timestamp time) {
    if (!std::isfinite(time) || std::fabs(time) > timeLimit) throw JSONCoding::Error("time cannot be written");
    const auto seconds = static_cast<int64_t>(std::floor(time));
    int64_t days = seconds / secondsPerDay, secondOfDay = seconds % secondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(year), month, day,
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return text;
}

std::optional<Timestamp> parseISO8601(std::string_view text) {
    // Exactly the form iso8601() writes for the years 0000 to 9999.
    if (text.size() != 20) return std::nullopt;
    constexpr std::string_view pattern = "dddd-dd-ddTdd:dd:ddZ";
    for (size_t i = 0; i < pattern.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
    }
    auto number = [&](size_t at, size_t length) {
        unsigned value = 0;
        for (size_t i = at; i < at + length; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
        return value;
    };
    unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    int64_t days = daysFromCivil(year, month, day);
    int64_t checkYear = 0;
    unsigned checkMonth = 0, checkDay = 0;
    civilFromDays(days, checkYear, checkMonth, checkDay);
    if (checkMonth != month || checkDay != day) return std::nullopt;  // such as 02-30
    return static_cast<Timestamp>(days * secondsPerDay + hour * 3600 + minute * 60 + second);
}

JSON Entry::toJSON() const {
    JSON json = JSON::object();
    json["type"] = type.rawValue();
    json["title"] = title;
    if (username) json["username"] = *username;
    json["urls"] = urls;
    json["tags"] = tags;
    if (category) json["category"] = *category;
    json["favorite"] = favorite;
    json["createdAt"] = iso8601(createdAt);
    json["updatedAt"] = iso8601(updatedAt);
    json["fields"] = JSON::object();
    for (const auto& [key, value] : fields) json["fields"][key] = value;
    return json;
}

Entry Entry::fromJSON(const JSON& json) {
    if (!json.is_object()) throw JSONCoding::Error("expected an object");
    Entry entry{ItemType::fromJSON(JSONCoding::required(json, "type")),
                JSONCoding::toString(JSONCoding::required(json, "title"))};
    entry.username = optionalString(json, "username");
    entry.urls = JSONCoding::toStrings(JSONCoding::required(json, "urls"));
    entry.tags = JSONCoding::toStrings(JSONCoding::required(json, "tags"));
    entry.category = optionalString(json, "category");
    entry.favorite = JSONCoding::toBool(JSONCoding::required(json, "favorite"));
    entry.createdAt = toTime(JSONCoding::required(json, "createdAt"));
    entry.updatedAt = toTime(JSONCoding::required(json, "updatedAt"));
    const JSON& fields = JSONCoding::required(json, "fields");
    if (!fields.is_object()) throw JSONCoding::Error("expected an object");
    for (const auto& [key, value] : fields.items()) entry.fields[key] = JSONCoding::toString(value);
    return entry;
}

JSON File::toJSON() const {
    JSON json = JSON::object();
    json["format"] = format;
    json["version"] = version;
    json["workspace"] = workspace;
    json["exportedAt"] = iso8601(exportedAt);
    json["items"] = JSON::array();
    for (const Entry& item : items) json["items"].push_back(item.toJSON());
    return json;
}

File File::fromJSON(const JSON& json) {
    if (!json.is_object()) throw JSONCoding::Error("expected an object");
    File file;
    file.format = JSONCoding::toString(JSONCoding::required(json, "format"));
    const JSON& version = JSONCoding::required(json, "version");
    if (!version.is_number_integer()) throw JSONCoding::Error("expected an integer");
    file.version = version.get<int64_t>();
    file.workspace = JSONCoding::toString(JSONCoding::required(json, "workspace"));
    file.exportedAt = toTime(JSONCoding::required(json, "exportedAt"));
    const JSON& items = JSONCoding::required(json, "items");
    if (!items.is_array()) throw JSONCoding::Error("expected an array");
    for (const JSON& item : items) file.items.push_back(Entry::fromJSON(item));
    return file;
}

Entry entry(const ItemOverview& overview, const ItemDetails& details, const std::map<UUID, std::string>& categories) {
    Entry entry{overview.type, overview.title};
    entry.username = overview.username;
    entry.urls = overview.urls;
    entry.tags = overview.tags;
    if (overview.categoryID)
        if (auto name = categories.find(*overview.categoryID); name != categories.end()) entry.category = name->second;
    entry.favorite = overview.favorite;
    entry.createdAt = overview.createdAt;
    entry.updatedAt = overview.updatedAt;
    for (const auto& [key, value] : details.fields)
        if (!value.empty()) entry.fields[key] = value;
    return entry;
}

Bytes json(const std::string& workspace, const std::vector<std::pair<ItemOverview, ItemDetails>>& items,
           const std::map<UUID, std::string>& categories, Timestamp now) {
    File file;
    file.workspace = workspace;
    file.exportedAt = now;
    file.items.reserve(items.size());
    for (const auto& [overview, details] : items) file.items.push_back(entry(overview, details, categories));
    try {
        // nlohmann writes objects in key order and never escapes the solidus.
        return toBytes(file.toJSON().dump(2, ' ', false, JSON::error_handler_t::strict));
    } catch (const JSON::exception& error) {
        throw JSONCoding::Error(error.what());
    }
}

}  // namespace drovane::VaultExport
