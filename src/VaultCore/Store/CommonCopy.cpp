#include "Store/CommonCopy.h"

#include <algorithm>
#include <initializer_list>

#include "Model/ItemFile.h"

namespace drovane::CommonCopy {

namespace {

bool names(const std::vector<std::string>& named, const std::string& sha) {
    return std::find(named.begin(), named.end(), sha) != named.end();
}

// `lists` one after another, each identifier once, at most ItemFile::madeFromCap.
std::vector<std::string> record(std::initializer_list<const std::vector<std::string>*> lists) {
    std::vector<std::string> named;
    for (const std::vector<std::string>* list : lists)
        for (const std::string& sha : *list) {
            if (named.size() == ItemFile::madeFromCap) return named;
            if (!names(named, sha)) named.push_back(sha);
        }
    return named;
}

std::vector<std::string> listOf(const std::optional<std::string>& sha) {
    return sha ? std::vector<std::string>{*sha} : std::vector<std::string>{};
}

// The newest kept copy of `candidates` that `wanted` lets through; the first of equal versions.
std::optional<std::string> newestKept(const std::vector<std::string>& candidates, const KeptVersion& keptVersion,
                                      const std::function<bool(const std::string&)>& wanted) {
    std::optional<std::string> newest;
    uint64_t newestVersion = 0;
    for (const std::string& sha : candidates) {
        if (!wanted(sha)) continue;
        std::optional<uint64_t> version = keptVersion(sha);
        if (version && (!newest || *version > newestVersion)) {
            newest = sha;
            newestVersion = *version;
        }
    }
    return newest;
}

}  // namespace

std::vector<std::string> namedBySave(const std::optional<std::string>& replaced,
                                     const std::vector<std::string>& replacedNamed) {
    const std::vector<std::string> direct = listOf(replaced);
    return record({&direct, &replacedNamed});
}

std::vector<std::string> namedByMerge(const std::string& remote, const std::vector<std::string>& remoteNamed,
                                      const std::optional<std::string>& local,
                                      const std::vector<std::string>& localNamed) {
    const std::vector<std::string> remoteCopy{remote}, localCopy = listOf(local);
    return record({&remoteCopy, &remoteNamed, &localCopy, &localNamed});
}

std::optional<std::string> choose(const std::vector<std::string>& localNamed,
                                  const std::vector<std::string>& remoteNamed, const HeldAtPath& held,
                                  const KeptVersion& keptVersion) {
    if (auto both =
            newestKept(localNamed, keptVersion, [&](const std::string& sha) { return names(remoteNamed, sha); }))
        return both;
    if (localNamed.empty()) {
        // Older programs wrote both copies: the recorded copy is all that can be known.
        if (remoteNamed.empty() && held.recorded && keptVersion(*held.recorded)) return held.recorded;
        return std::nullopt;
    }
    std::vector<std::string> atPath = listOf(held.recorded);
    atPath.insert(atPath.end(), held.taken.begin(), held.taken.end());
    return newestKept(atPath, keptVersion, [&](const std::string& sha) { return names(localNamed, sha); });
}

bool keepsNote(const std::string& noted, const std::optional<std::string>& file,
               const std::vector<std::string>& fileNamed) {
    return noted == file || names(fileNamed, noted);
}

}  // namespace drovane::CommonCopy
