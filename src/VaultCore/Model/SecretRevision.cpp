/*
 * Builds, compares and converts to and from JSON one earlier field value, wiping that value when
 * the revision is destroyed.
 */
#include "Model/SecretRevision.h"

#include "Bytes.h"
#include "Model/CanonicalText.h"

namespace drovane {

SecretRevision::SecretRevision(std::string field, std::string value, Timestamp changedAt)
    : field(std::move(field)), value(std::move(value)), changedAt(millisecondPrecision(changedAt)) {}

// Only the value is wiped; the field key stays as it is.
SecretRevision::~SecretRevision() { wipe(value); }

bool SecretRevision::operator==(const SecretRevision& other) const {
    return CanonicalText::equal(field, other.field) && CanonicalText::equal(value, other.value) &&
           changedAt == other.changedAt;
}

JSONCoding::JSON SecretRevision::toJSON() const {
    JSONCoding::JSON json{{"field", field}, {"value", value}, {"changedAt", JSONCoding::timestamp(changedAt)}};
    // Left out when false, so a revision no merge touched writes only the three required members.
    if (unseen) json["unseen"] = true;
    return json;
}

SecretRevision SecretRevision::fromJSON(const JSONCoding::JSON& json) {
    SecretRevision revision(JSONCoding::toString(JSONCoding::required(json, "field")),
                            JSONCoding::toString(JSONCoding::required(json, "value")), 0);
    // Set after construction, so the decoded time is kept as read rather than rounded again.
    revision.changedAt = JSONCoding::toTimestamp(JSONCoding::required(json, "changedAt"));
    if (auto unseen = json.find("unseen"); unseen != json.end()) {
        if (!unseen->is_boolean()) throw JSONCoding::Error("unseen is not a boolean");
        revision.unseen = unseen->get<bool>();
    }
    return revision;
}

}  // namespace drovane
