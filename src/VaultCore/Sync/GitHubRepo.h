#pragma once
// Which GitHub repository, branch and folder hold the remote vault. The application keeps it as JSON in the sync
// configuration among the vault's local secrets and builds it from the sync settings form. A plain value.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Model/JSONCoding.h"

namespace drovane {

struct GitHubRepo {
    std::string owner;   // the account or organisation that owns the repository
    std::string name;    // the repository's name
    std::string branch;  // the branch that holds the vault
    std::string prefix;  // the folder inside the repository: empty, or ending in "/"

    GitHubRepo() = default;
    // Normalises what a user typed: owner and name lose blanks and tabs at both ends (line breaks stay); an empty
    // branch becomes "main" (any other branch is kept as is, blanks included); the prefix loses every "/" and blank
    // at both ends and, when anything is left, gets one "/" appended. Never fails.
    GitHubRepo(std::string_view owner, std::string_view name, std::string_view branch, std::string_view prefix);

    // owner + "/" + name.
    std::string fullName() const;

    // Whether owner and name can each stand as one segment of an API path: not empty, not ".", and holding no "/",
    // no ".." and no control character. A name that fails this could steer the token to another API path, so the
    // store refuses it.
    bool hasUsableNames() const;
    static bool isUsableName(std::string_view ownerOrName);

    bool operator==(const GitHubRepo&) const = default;

    // The four members "owner", "name", "branch" and "prefix".
    JSONCoding::JSON toJSON() const;
    // All four members are required strings and are taken as stored, without normalising. Throws JSONCoding::Error.
    static GitHubRepo fromJSON(const JSONCoding::JSON& json);
};

}  // namespace drovane

template <>
struct std::hash<drovane::GitHubRepo> {
    size_t operator()(const drovane::GitHubRepo& repo) const noexcept {
        size_t h = 0;
        for (const std::string* field : {&repo.owner, &repo.name, &repo.branch, &repo.prefix})
            h = h * 1000003 ^ std::hash<std::string>()(*field);
        return h;
    }
};
