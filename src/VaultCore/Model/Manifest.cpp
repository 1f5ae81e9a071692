#include "Model/Manifest.h"

#include <charconv>

#include "VaultError.h"

namespace drovane {

namespace {

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// A JSON string exactly as JSONCoding writes it. Item ids need no escaping; anything else takes the library's path.
void appendString(Bytes& out, const std::string& text) {
    bool plain = true;
    for (unsigned char c : text) plain = plain && c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    if (!plain)
        return append(out, JSONCoding::JSON(text).dump(-1, ' ', false, JSONCoding::JSON::error_handler_t::strict));
    out.push_back('"');
    append(out, text);
    out.push_back('"');
}

void appendNumber(Bytes& out, uint64_t value) {
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    append(out, std::string_view(digits, end - digits));
}

}  // namespace

Manifest::Manifest(uint64_t generation, UUID deviceID, Bytes headerHash, std::map<std::string, uint64_t> versions)
    : generation(generation), deviceID(deviceID), headerHash(std::move(headerHash)), versions(std::move(versions)) {}

std::optional<uint64_t> Manifest::version(const UUID& item) const {
    auto found = versions.find(item.uuidString());
    if (found == versions.end()) return std::nullopt;
    return found->second;
}

void Manifest::set(uint64_t version, const UUID& item) { versions[item.uuidString()] = version; }

std::vector<UUID> Manifest::itemIDs() const {
    std::vector<UUID> ids;
    for (const auto& entry : versions)
        if (auto id = UUID::parse(entry.first)) ids.push_back(*id);
    return ids;
}

void Manifest::checkNotRolledBack(uint64_t highestSeen) const {
    if (generation < highestSeen) throw VaultError::rollbackDetected(highestSeen, generation);
}

// Written straight into one buffer: every save writes the whole manifest, and a vault of 10,000 items must not build
// a JSON tree of them each time.
Bytes Manifest::encodedJSON(size_t spareCapacity) const {
    Bytes out;
    out.reserve(96 + versions.size() * 48 + spareCapacity);
    append(out, "{\"deviceID\":");
    appendString(out, deviceID.uuidString());
    append(out, ",\"generation\":");
    appendNumber(out, generation);
    append(out, ",\"headerHash\":");
    appendString(out, base64Encode(headerHash));
    append(out, ",\"versions\":{");
    bool first = true;
    for (const auto& [item, version] : versions) {  // std::map: sorted as the JSON library sorts keys
        if (!first) out.push_back(',');
        first = false;
        appendString(out, item);
        out.push_back(':');
        appendNumber(out, version);
    }
    append(out, "}}");
    return out;
}

Manifest Manifest::fromJSON(const JSONCoding::JSON& json) {
    const JSONCoding::JSON& versionsJSON = JSONCoding::required(json, "versions");
    if (!versionsJSON.is_object()) throw JSONCoding::Error("versions is not an object");
    std::map<std::string, uint64_t> versions;
    for (const auto& [key, value] : versionsJSON.items()) versions[key] = JSONCoding::toUInt64(value);
    return Manifest(JSONCoding::toUInt64(JSONCoding::required(json, "generation")),
                    JSONCoding::toUUID(JSONCoding::required(json, "deviceID")),
                    JSONCoding::toBytes(JSONCoding::required(json, "headerHash")), std::move(versions));
}

}  // namespace drovane
