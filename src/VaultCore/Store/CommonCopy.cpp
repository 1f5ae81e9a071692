#include "Store/CommonCopy.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "Model/ItemFile.h"

namespace drovane::CommonCopy {

namespace {

bool names(const std::vector<std::string>& named, const std::string& sha) {
    return std::find(named.begin(), named.end(), sha) != named.end();
}

// `lists` one after another, each identifier once, at most `cap`.
std::vector<std::string> joined(std::initializer_list<const std::vector<std::string>*> lists,
                                size_t cap = ItemFile::madeFromCap) {
    std::vector<std::string> named;
    for (const std::vector<std::string>* list : lists)
        for (const std::string& sha : *list) {
            if (named.size() == cap) return named;
            if (!names(named, sha)) named.push_back(sha);
        }
    return named;
}

std::vector<std::string> listOf(const std::optional<std::string>& sha) {
    return sha ? std::vector<std::string>{*sha} : std::vector<std::string>{};
}

// Whether the copy `records` belong to was made on the kept copy `sha`: it names it, or has seen it.
bool madeOn(const Records& records, const std::string& sha, const Kept& copy) {
    return names(records.named, sha) || (records.seen && copy.seen && records.seen->covers(*copy.seen));
}

// Whether kept copy `a` is newer than `b`: it has seen `b`; or, when neither has seen the other, its version is higher.
bool newer(const Kept& a, const Kept& b) {
    if (a.seen && b.seen) {
        VersionVector::Order order = a.seen->compare(*b.seen);
        if (order != VersionVector::Order::concurrent) return order == VersionVector::Order::after;
    }
    return a.version > b.version;
}

// The newest kept copy of `candidates` that `wanted` lets through; the first of equals.
std::optional<std::string> newestKept(const std::vector<std::string>& candidates, const KeptCopy& kept,
                                      const std::function<bool(const std::string&, const Kept&)>& wanted) {
    std::optional<std::string> newest;
    std::optional<Kept> newestCopy;
    for (const std::string& sha : candidates) {
        std::optional<Kept> copy = kept(sha);
        if (!copy || !wanted(sha, *copy)) continue;
        if (!newest || newer(*copy, *newestCopy)) {
            newest = sha;
            newestCopy = std::move(copy);
        }
    }
    return newest;
}

}  // namespace

std::vector<std::string> namedBySave(const std::optional<std::string>& replaced,
                                     const std::vector<std::string>& replacedNamed) {
    const std::vector<std::string> direct = listOf(replaced);
    return joined({&direct, &replacedNamed});
}

std::vector<std::string> namedByMerge(const std::string& remote, const std::vector<std::string>& remoteNamed,
                                      const std::optional<std::string>& local,
                                      const std::vector<std::string>& localNamed) {
    const std::vector<std::string> remoteCopy{remote}, localCopy = listOf(local);
    return joined({&remoteCopy, &remoteNamed, &localCopy, &localNamed});
}

std::optional<std::string> choose(const Records& local, const Records& remote, const HeldAtPath& held,
                                  const std::vector<std::string>& keptOfItem, const KeptCopy& kept) {
    const std::vector<std::string> recorded = listOf(held.recorded);
    const std::vector<std::string> candidates =
        joined({&local.named, &recorded, &held.taken, &remote.named, &keptOfItem}, std::numeric_limits<size_t>::max());
    return newestKept(candidates, kept, [&](const std::string& sha, const Kept& copy) {
        return madeOn(local, sha, copy) && madeOn(remote, sha, copy);
    });
}

bool keepsNote(const std::string& noted, const std::optional<std::string>& file,
               const std::vector<std::string>& fileNamed) {
    return noted == file || names(fileNamed, noted);
}

}  // namespace drovane::CommonCopy
