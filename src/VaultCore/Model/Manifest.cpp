#include "Model/Manifest.h"

#include <charconv>
#include <string_view>

#include "Model/JSONTextWriter.h"
#include "VaultError.h"

namespace drovane {

namespace {

// Reads text in exactly the form encodedJSON writes; every step answers false on anything else.
class CanonicalReader {
  public:
    explicit CanonicalReader(std::string_view text) : rest_(text) {}

    bool atEnd() const { return rest_.empty(); }
    bool take(std::string_view literal) {
        if (!rest_.starts_with(literal)) return false;
        rest_.remove_prefix(literal.size());
        return true;
    }
    // A string of printable ASCII other than the quote and the backslash: the strings appendString writes plain.
    bool string(std::string_view& text) {
        if (!take("\"")) return false;
        size_t end = 0;
        for (; end < rest_.size() && rest_[end] != '"'; ++end) {
            char c = rest_[end];
            if (c < 0x20 || c >= 0x7f || c == '\\') return false;
        }
        if (end == rest_.size()) return false;
        text = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return true;
    }
    // Decimal digits without a leading zero that fit 64 bits, as appendNumber writes them.
    bool number(uint64_t& value) {
        if (rest_.empty() || rest_[0] < '0' || rest_[0] > '9') return false;
        if (rest_[0] == '0' && rest_.size() > 1 && rest_[1] >= '0' && rest_[1] <= '9') return false;
        auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error != std::errc()) return false;
        rest_.remove_prefix(static_cast<size_t>(end - rest_.data()));
        return true;
    }

  private:
    std::string_view rest_;
};

// The manifest in the form encodedJSON writes, read without building a JSON tree of its items; nullopt for text in
// any other form, which the JSON library reads instead. Throws as fromJSON does for a device or header hash that
// does not read.
std::optional<Manifest> readCanonical(ByteView data) {
    CanonicalReader in(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    std::string_view deviceID, headerHash, key;
    uint64_t generation = 0, version = 0;
    if (!in.take("{\"deviceID\":") || !in.string(deviceID) || !in.take(",\"generation\":") || !in.number(generation) ||
        !in.take(",\"headerHash\":") || !in.string(headerHash) || !in.take(",\"versions\":{"))
        return std::nullopt;
    std::map<std::string, uint64_t> versions;
    for (bool first = true; !in.take("}"); first = false) {
        if ((!first && !in.take(",")) || !in.string(key) || !in.take(":") || !in.number(version)) return std::nullopt;
        // Keys in strictly ascending order, as written: each goes at the end, and none comes twice.
        if (!versions.empty() && !(versions.rbegin()->first < key)) return std::nullopt;
        versions.emplace_hint(versions.end(), key, version);
    }
    if (!in.take("}") || !in.atEnd()) return std::nullopt;
    return Manifest(generation, JSONCoding::toUUID(JSONCoding::JSON(deviceID)),
                    JSONCoding::toBytes(JSONCoding::JSON(headerHash)), std::move(versions));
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
    JSONTextWriter out(96 + versions.size() * 48 + spareCapacity);
    out.raw("{\"deviceID\":");
    out.string(deviceID.uuidString());
    out.raw(",\"generation\":");
    out.number(generation);
    out.raw(",\"headerHash\":");
    out.string(base64Encode(headerHash));
    out.raw(",\"versions\":{");
    bool first = true;
    for (const auto& [item, version] : versions) {  // std::map: sorted as the JSON library sorts keys
        if (!first) out.raw(',');
        first = false;
        out.string(item);
        out.raw(':');
        out.number(version);
    }
    out.raw("}}");
    return std::move(out).take();
}

Manifest Manifest::decodedJSON(ByteView data) {
    if (std::optional<Manifest> manifest = readCanonical(data)) return std::move(*manifest);
    return fromJSON(JSONCoding::decode(data));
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
