/*
 * Records, per remote item path, the local item file just before each fetch of it and the bytes
 * that fetch brought, then judges a later upload to that path against those two sides. before and
 * after must both see every call of one sync; only fetches of item paths are kept, and a second
 * fetch of a path replaces the first. The two free functions turn an item file into a set of its
 * strings, so that sides can be compared by inclusion.
 */
#include "Support/MergeSides.h"

#include <algorithm>

#include "Model/ItemFile.h"
#include "Sync/RemotePaths.h"

namespace drovane::test {

std::set<std::string> passwordValues(ByteView file, const VaultKeys& keys) {
    std::set<std::string> values;
    try {
        // If decoding throws, nothing has been inserted yet, so the set comes back empty.
        ItemDetails details = ItemFile::decodeDetails(file, keys);
        if (auto current = details.fields.find("password"); current != details.fields.end())
            values.insert(current->second);
        for (const SecretRevision& revision : details.history)
            if (revision.field == "password") values.insert(revision.value);
    } catch (const std::exception&) {
        // A tombstone without a details box holds nothing.
    }
    return values;
}

std::set<std::string> itemValues(ByteView file, const VaultKeys& keys) {
    std::set<std::string> values;
    try {
        const ItemOverview overview = ItemFile::decodeOverview(file, keys).overview;
        values.insert(overview.title);
        if (overview.username) values.insert(*overview.username);
        values.insert(overview.urls.begin(), overview.urls.end());
        // The overview values are inserted before the details are decoded, so a file whose details
        // fail to open still yields them.
        const ItemDetails details = ItemFile::decodeDetails(file, keys);
        for (const auto& [field, value] : details.fields) values.insert(value);
        for (const SecretRevision& revision : details.history) values.insert(revision.value);
    } catch (const std::exception&) {
        // A tombstone without a details box holds only its overview's values.
    }
    return values;
}

void MergeSides::before(VaultStore& vault, const InterceptedCall& call) {
    std::optional<UUID> id = RemotePaths::itemID(call.path);
    // A missing local item is kept as empty bytes, which mergedTakenWork takes as no side to
    // compare.
    if (call.method == InterceptedCall::Method::get && id) local_[call.path] = vault.itemData(*id).value_or(Bytes());
}

void MergeSides::after(const InterceptedCall& call) {
    if (call.method == InterceptedCall::Method::get && RemotePaths::itemID(call.path))
        remote_[call.path] = Bytes(call.data.begin(), call.data.end());
}

bool MergeSides::mergedTakenWork(const InterceptedCall& put, const VaultKeys& keys) const {
    auto local = local_.find(put.path), remote = remote_.find(put.path);
    if (local == local_.end() || remote == remote_.end()) return false;
    // An upload equal to the local side byte for byte was merged by an earlier sync, from sides
    // this one never saw.
    if (std::equal(put.data.begin(), put.data.end(), local->second.begin(), local->second.end())) return false;
    for (const Bytes* side : {&local->second, &remote->second})
        if (side->empty() || ItemFileHeader::decode(*side).deleted()) return false;
    // Both sets are sorted, as std::includes needs. For example, local {p1, p2} and remote {p1}:
    // local includes remote, so the result is true.
    const std::set<std::string> a = passwordValues(local->second, keys), b = passwordValues(remote->second, keys);
    return std::includes(a.begin(), a.end(), b.begin(), b.end()) ||
           std::includes(b.begin(), b.end(), a.begin(), a.end());
}

bool MergeSides::tagsAnew(const InterceptedCall& put, const std::string& tag, const VaultKeys& keys) const {
    auto local = local_.find(put.path), remote = remote_.find(put.path);
    if (local == local_.end() || remote == remote_.end()) return false;
    auto tagged = [&](ByteView file) {
        try {
            const std::vector<std::string> tags = ItemFile::decodeOverview(file, keys).overview.tags;
            return std::find(tags.begin(), tags.end(), tag) != tags.end();
        } catch (const std::exception&) {
            return false;  // no copy: an empty local side
        }
    };
    const bool sendsLocal = std::equal(put.data.begin(), put.data.end(), local->second.begin(), local->second.end());
    // With local tagged, an upload equal to it still counts as new, because that local file is an
    // unsent merge; a different upload from a tagged local does not.
    return tagged(put.data) && !tagged(remote->second) && (sendsLocal || !tagged(local->second));
}

}  // namespace drovane::test
