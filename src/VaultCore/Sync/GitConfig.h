#pragma once
// Which Git repository, branch and folder hold the remote copy of a vault. The settings form and the Git store run
// isValid() before anything is handed to `git`, so no value can smuggle in an option or a credential.

#include <string>
#include <string_view>

#include "Model/JSONCoding.h"

namespace drovane {

struct GitConfig {
    std::string url;     // as `git` takes it: an https or ssh URL, or the short form user@host:path
    std::string branch;  // the branch that holds the vault
    std::string prefix;  // folder inside the repository: empty for the root, else a relative path ending in "/"

    GitConfig() = default;
    // Normalises: `url` loses white space and line breaks at both ends; `branch` loses blanks and tabs at both ends
    // and becomes "main" when nothing is left; `prefix` loses every "/" and blank at both ends and gains one "/"
    // when something is left.
    GitConfig(std::string_view url, std::string_view branch, std::string_view prefix);

    // False for an http(s) URL carrying a user name or password; an empty URL, one beginning with "-", containing
    // "::" or any white space, line break or control character; a branch beginning with "-", containing ".." or any
    // white space, line break or control character; a prefix beginning with "-" or containing "..". Text that is
    // not well-formed UTF-8 is not valid either.
    bool isValid() const;

    // {"url", "branch", "prefix"}, all strings. Decoding keeps the values as stored (no normalisation) and throws
    // JSONCoding::Error when a member is missing or not a string.
    JSONCoding::JSON toJSON() const;
    static GitConfig fromJSON(const JSONCoding::JSON& json);

    bool operator==(const GitConfig&) const = default;
};

}  // namespace drovane
