/*
 * Builds a vault's export document. Each item's overview and details become an Entry, and json()
 * streams all entries with DocumentWriter into wiping memory, in the layout and key order a
 * two-space pretty dump of the same tree gives. Entry and File also convert to and from JSON trees
 * so an export can be read back, with times as ISO 8601 UTC text that iso8601 writes and
 * parseISO8601 reads. Entries wipe their string values on destruction.
 */
#include "Model/VaultExport.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "Bytes.h"
#include "Unicode.h"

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
    // Only the exact form parseISO8601 accepts is read, so fractional seconds or offsets other
    // than Z are refused.
    if (!time) throw JSONCoding::Error("expected an ISO 8601 date-time");
    return *time;
}

// Pretty-printed JSON text laid out exactly as the JSON library's dump(2) lays out the same tree, written straight
// into wiping memory: no tree, no temporary strings. The caller writes object members in key order.
class DocumentWriter {
  public:
    // levels_ holds one Level per open bracket. Its depth sets the indent, and its empty flag
    // decides whether a comma and a line break go before the next member.
    void beginObject() { open('{', false); }
    void beginArray() { open('[', true); }
    void end() {
        const Level level = levels_.back();
        levels_.pop_back();
        // An empty container closes right after its bracket, as {} or []. Otherwise the closing
        // bracket goes on its own line at the parent's indent, since the level is popped before
        // indent() counts levels. Example: an object with key "a" and string "x" gives {, a
        // newline, two spaces, "a": "x", a newline, then }.
        if (!level.empty) {
            out_.push_back('\n');
            indent();
        }
        out_.push_back(level.array ? ']' : '}');
    }
    void key(std::string_view name) {
        nextLine();
        quoted(name);
        raw(": ");
    }
    void string(std::string_view text) {
        beforeValue();
        quoted(text);
    }
    void boolean(bool value) {
        beforeValue();
        raw(value ? "true" : "false");
    }
    void integer(int64_t value) {
        beforeValue();
        raw(std::to_string(value));
    }

    WipingBytes take() && { return std::move(out_); }

  private:
    struct Level {
        bool array;
        bool empty = true;
    };

    void raw(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
    void indent() { out_.insert(out_.end(), 2 * levels_.size(), ' '); }
    // Starts the next member or element on a line of its own, after a comma when it is not the first.
    void nextLine() {
        Level& level = levels_.back();
        raw(level.empty ? "\n" : ",\n");
        level.empty = false;
        indent();
    }
    // An element of an array starts a line; a value at the top or after a key follows on the same line.
    void beforeValue() {
        // At the top levels_ is empty, and after a key the level is an object, so in both cases
        // the value follows without a line break.
        if (!levels_.empty() && levels_.back().array) nextLine();
    }
    void open(char bracket, bool array) {
        beforeValue();
        out_.push_back(static_cast<uint8_t>(bracket));
        levels_.push_back({array});
    }
    // The library's escaping without ensure_ascii: the quote, the backslash and control characters below U+0020;
    // everything else, U+007F and all of non-ASCII included, as it stands.
    void quoted(std::string_view text) {
        // The whole text is checked before its opening quote is written, so an invalid text throws
        // before any of its bytes are added.
        if (!Unicode::isValid(text)) throw JSONCoding::Error("invalid UTF-8 in a text of the export");
        out_.push_back('"');
        for (const char c : text) {
            switch (c) {
                case '"': raw("\\\""); break;
                case '\\': raw("\\\\"); break;
                case '\b': raw("\\b"); break;
                case '\t': raw("\\t"); break;
                case '\n': raw("\\n"); break;
                case '\f': raw("\\f"); break;
                case '\r': raw("\\r"); break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        static constexpr char digits[] = "0123456789abcdef";
                        const char escape[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0x0f]};
                        raw(std::string_view(escape, sizeof escape));
                    } else {
                        out_.push_back(static_cast<uint8_t>(c));
                    }
            }
        }
        out_.push_back('"');
    }

    WipingBytes out_;
    std::vector<Level> levels_;
};

// Writes one entry's object with its members in key order. category and username are left out when
// absent, and fields go out in the order entry.fields iterates.
void write(DocumentWriter& writer, const Entry& entry) {
    // Members in key order.
    writer.beginObject();
    if (entry.category) {
        writer.key("category");
        writer.string(*entry.category);
    }
    writer.key("createdAt");
    writer.string(iso8601(entry.createdAt));
    writer.key("favorite");
    writer.boolean(entry.favorite);
    writer.key("fields");
    writer.beginObject();
    for (const auto& [name, value] : entry.fields) {
        writer.key(name);
        writer.string(value);
    }
    writer.end();
    writer.key("tags");
    writer.beginArray();
    for (const std::string& tag : entry.tags) writer.string(tag);
    writer.end();
    writer.key("title");
    writer.string(entry.title);
    writer.key("type");
    writer.string(entry.type.rawValue());
    writer.key("updatedAt");
    writer.string(iso8601(entry.updatedAt));
    writer.key("urls");
    writer.beginArray();
    for (const std::string& url : entry.urls) writer.string(url);
    writer.end();
    if (entry.username) {
        writer.key("username");
        writer.string(*entry.username);
    }
    writer.end();
}

}  // namespace

std::string iso8601(Timestamp time) {
    // The bound keeps floor(time) within int64_t before the cast below.
    if (!std::isfinite(time) || std::fabs(time) > timeLimit) throw JSONCoding::Error("time cannot be written");
    const auto seconds = static_cast<int64_t>(std::floor(time));
    int64_t days = seconds / secondsPerDay, secondOfDay = seconds % secondsPerDay;
    // C++ division truncates toward zero, so a negative second count borrows one day: -0.5 floors
    // to -1, giving day -1 at second 86399, which is 23:59:59 the day before the epoch.
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[64];
    // Years below 1000 are padded to four digits, so year 5 is written as 0005; hours, minutes and
    // seconds come from the second of the day.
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
        // Each 'd' position needs an ASCII digit and every other position the same character, so
        // signs, spaces and fractions are refused.
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
    }
    auto number = [&](size_t at, size_t length) {
        unsigned value = 0;
        for (size_t i = at; i < at + length; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
        return value;
    };
    unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // Seconds run only to 59, so a leap second 60 is refused. Days above a month's length pass
    // here and are caught by the round trip below.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    int64_t days = daysFromCivil(year, month, day);
    int64_t checkYear = 0;
    unsigned checkMonth = 0, checkDay = 0;
    // daysFromCivil lets a day past a month's end run on into the next month, so converting back
    // and comparing rejects such a date: day 31 of a 30-day month comes back as day 1 of the next.
    civilFromDays(days, checkYear, checkMonth, checkDay);
    if (checkMonth != month || checkDay != day) return std::nullopt;  // such as 02-30
    return static_cast<Timestamp>(days * secondsPerDay + hour * 3600 + minute * 60 + second);
}

// Wipes every string value it holds; the field names are left as they are.
Entry::~Entry() {
    wipe(title);
    if (username) wipe(*username);
    for (std::string& url : urls) wipe(url);
    for (std::string& tag : tags) wipe(tag);
    if (category) wipe(*category);
    for (auto& [name, value] : fields) wipe(value);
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
    // Every member except username and category is required, and members not read here are
    // ignored.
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
    // version must be a JSON integer, so a float such as 1.0 is refused.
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
    // The category is written only when its ID is found in `categories`; an unknown ID leaves it
    // out.
    if (overview.categoryID)
        if (auto name = categories.find(*overview.categoryID); name != categories.end()) entry.category = name->second;
    entry.favorite = overview.favorite;
    entry.createdAt = overview.createdAt;
    entry.updatedAt = overview.updatedAt;
    // Fields with an empty value are dropped from the export.
    for (const auto& [key, value] : details.fields)
        if (!value.empty()) entry.fields[key] = value;
    return entry;
}

WipingBytes json(const std::string& workspace, const std::vector<std::pair<ItemOverview, ItemDetails>>& items,
                 const std::map<UUID, std::string>& categories, Timestamp now) {
    // Members in key order; one entry at a time, so that no more than one item's copy exists at once.
    const File file;
    // format and version come from a default-built File, so the streamed document carries the same
    // values File::toJSON would.
    DocumentWriter writer;
    writer.beginObject();
    writer.key("exportedAt");
    writer.string(iso8601(now));
    writer.key("format");
    writer.string(file.format);
    writer.key("items");
    writer.beginArray();
    // Each Entry is a temporary, destroyed and so wiped before the next item is copied.
    for (const auto& [overview, details] : items) write(writer, entry(overview, details, categories));
    writer.end();
    writer.key("version");
    writer.integer(file.version);
    writer.key("workspace");
    writer.string(workspace);
    writer.end();
    return std::move(writer).take();
}

}  // namespace drovane::VaultExport
