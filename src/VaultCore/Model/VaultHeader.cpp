/*
 * Reads and writes the vault header: decode parses the bytes, lets fromJSON read every member and
 * then rejects any format version other than the current one, turning every failure into
 * VaultError::corruptHeader. The constructor rounds both times to whole milliseconds. fromJSON
 * instead overwrites them with the stored values, so a header that is read keeps its times
 * exactly. encoded and toJSON go the other way.
 */
#include "Model/VaultHeader.h"

#include "VaultError.h"

namespace drovane {

VaultHeader::VaultHeader(UUID vaultID, Timestamp createdAt, std::optional<Timestamp> updatedAt,
                         std::vector<KeySlot> slots)
    : formatVersion(currentFormatVersion),
      vaultID(vaultID),
      createdAt(millisecondPrecision(createdAt)),
      updatedAt(millisecondPrecision(updatedAt.value_or(createdAt))),
      slots(std::move(slots)) {}

// Slots are tried in their stored order, and the match comes back as a copy.
std::optional<KeySlot> VaultHeader::firstPasswordSlot() const {
    for (const KeySlot& slot : slots)
        if (slot.isPassword()) return slot;
    return std::nullopt;
}

Bytes VaultHeader::encoded() const { return JSONCoding::encode(toJSON()); }

VaultHeader VaultHeader::decode(ByteView data) {
    try {
        VaultHeader header = fromJSON(JSONCoding::decode(data));
        if (header.formatVersion != currentFormatVersion) throw VaultError::corruptHeader();
        return header;
    } catch (const VaultError&) {
        throw;
    } catch (const std::exception&) {
        throw VaultError::corruptHeader();
    }
}

JSONCoding::JSON VaultHeader::toJSON() const {
    JSONCoding::JSON slotsJSON = JSONCoding::JSON::array();
    for (const KeySlot& slot : slots) slotsJSON.push_back(slot.toJSON());
    return {{"formatVersion", formatVersion},
            {"vaultID", JSONCoding::uuid(vaultID)},
            {"createdAt", JSONCoding::timestamp(createdAt)},
            {"updatedAt", JSONCoding::timestamp(updatedAt)},
            {"slots", std::move(slotsJSON)}};
}

VaultHeader VaultHeader::fromJSON(const JSONCoding::JSON& json) {
    const JSONCoding::JSON& slotsJSON = JSONCoding::required(json, "slots");
    if (!slotsJSON.is_array()) throw JSONCoding::Error("slots is not an array");
    std::vector<KeySlot> slots;
    for (const JSONCoding::JSON& slot : slotsJSON) slots.push_back(KeySlot::fromJSON(slot));

    // Built with placeholder times (0, none) that are overwritten below, so the constructor's
    // rounding touches only the placeholders.
    VaultHeader header(JSONCoding::toUUID(JSONCoding::required(json, "vaultID")), 0, std::nullopt, std::move(slots));
    // The stored version replaces the constructor's current one; fromJSON accepts any value, and
    // only decode rejects a mismatch.
    header.formatVersion = JSONCoding::toInt64(JSONCoding::required(json, "formatVersion"));
    // Stored times are whole milliseconds already: kept exactly as read.
    header.createdAt = JSONCoding::toTimestamp(JSONCoding::required(json, "createdAt"));
    const JSONCoding::JSON* updatedAt = JSONCoding::optional(json, "updatedAt");
    // An absent "updatedAt" takes the createdAt just read.
    header.updatedAt = updatedAt ? JSONCoding::toTimestamp(*updatedAt) : header.createdAt;
    return header;
}

}  // namespace drovane
