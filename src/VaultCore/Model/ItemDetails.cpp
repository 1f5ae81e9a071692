/*
 * Builds, compares and encodes the secret half of an item. On save, recordingChanges compares each
 * secret field of the previous details with these, puts a revision of every changed non-empty old
 * value in front of the previous history through continuedHistory, and marks every revision seen.
 */
#include "Model/ItemDetails.h"

#include <algorithm>

#include "Bytes.h"
#include "Model/ItemType.h"

namespace drovane {

ItemDetails::ItemDetails(ItemFields fields, std::vector<SecretRevision> history)
    : fields(std::move(fields)), history(std::move(history)) {}

ItemDetails::~ItemDetails() {
    for (auto& entry : fields) wipe(entry.second);
}

ItemDetails ItemDetails::recordingChanges(const ItemDetails& previous, Timestamp date) const {
    std::vector<SecretRevision> revisions;
    for (const std::string& key : ItemType::secretFieldKeys()) {
        auto old = previous.fields.find(key);
        // A missing or empty old value has nothing to keep, so a secret set for the first time
        // adds no revision.
        if (old == previous.fields.end() || old->second.empty()) continue;
        auto current = fields.find(key);
        // A key dropped from the new fields reads as empty, so an old "abc" with no new value
        // still records "abc".
        std::string_view now = current == fields.end() ? std::string_view() : std::string_view(current->second);
        if (CanonicalText::equal(old->second, now)) continue;
        revisions.emplace_back(key, old->second, date);
    }
    // The cap applies only when something changed: a previous history of 12 with no change stays
    // 12, while one change gives 13 entries cut to 10.
    ItemDetails saved(fields,
                      revisions.empty() ? previous.history : continuedHistory(std::move(revisions), previous.history));
    // A save shows the whole copy: no value of its history is unseen any more.
    for (SecretRevision& revision : saved.history) revision.unseen = false;
    return saved;
}

std::vector<SecretRevision> ItemDetails::continuedHistory(std::vector<SecretRevision> revisions,
                                                          const std::vector<SecretRevision>& earlier) {
    revisions.insert(revisions.end(), earlier.begin(), earlier.end());
    // Newest first, so the cut drops the oldest: 2 new and 10 earlier revisions lose the last two.
    if (revisions.size() > historyCap) revisions.erase(revisions.begin() + historyCap, revisions.end());
    return revisions;
}

bool ItemDetails::operator==(const ItemDetails& other) const {
    if (fields.size() != other.fields.size() || history != other.history) return false;
    return std::all_of(fields.begin(), fields.end(), [&](const auto& entry) {
        auto match = other.fields.find(entry.first);
        return match != other.fields.end() && CanonicalText::equal(entry.second, match->second);
    });
}

JSONCoding::JSON ItemDetails::toJSON() const {
    JSONCoding::JSON fieldsJSON = JSONCoding::JSON::object();
    for (const auto& [key, value] : fields) fieldsJSON[key] = value;
    JSONCoding::JSON historyJSON = JSONCoding::JSON::array();
    for (const SecretRevision& revision : history) historyJSON.push_back(revision.toJSON());
    return {{"fields", std::move(fieldsJSON)}, {"history", std::move(historyJSON)}};
}

ItemDetails ItemDetails::fromJSON(const JSONCoding::JSON& json) {
    const JSONCoding::JSON& fieldsJSON = JSONCoding::required(json, "fields");
    const JSONCoding::JSON& historyJSON = JSONCoding::required(json, "history");
    if (!fieldsJSON.is_object()) throw JSONCoding::Error("fields is not an object");
    if (!historyJSON.is_array()) throw JSONCoding::Error("history is not an array");
    ItemDetails details;
    // Keys that differ only in normal form share one entry: the last value assigned wins, while
    // the key keeps the spelling it was first stored with.
    for (const auto& [key, value] : fieldsJSON.items()) details.fields[key] = JSONCoding::toString(value);
    for (const JSONCoding::JSON& revision : historyJSON) details.history.push_back(SecretRevision::fromJSON(revision));
    return details;
}

}  // namespace drovane
