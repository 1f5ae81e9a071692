#include "Model/Manifest.h"

#include "VaultError.h"

namespace drovane {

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

JSONCoding::JSON Manifest::toJSON() const {
    JSONCoding::JSON versionsJSON = JSONCoding::JSON::object();
    for (const auto& [key, version] : versions) versionsJSON[key] = version;
    return {{"deviceID", JSONCoding::uuid(deviceID)},
            {"generation", generation},
            {"headerHash", JSONCoding::bytes(headerHash)},
            {"versions", std::move(versionsJSON)}};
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
