/*
 * Turns what a user typed into a GitHub repository setting, checks that owner and name can stand
 * as single API path segments, and converts the setting to and from JSON; decoding keeps values
 * unnormalised, so hasUsableNames must still be asked of decoded values.
 */
#include "Sync/GitHubRepo.h"

#include "Unicode.h"

namespace drovane {

GitHubRepo::GitHubRepo(std::string_view owner, std::string_view name, std::string_view branch, std::string_view prefix)
    : owner(Unicode::asciiTrimmed(owner, " \t")),
      name(Unicode::asciiTrimmed(name, " \t")),
      branch(branch.empty() ? std::string("main") : std::string(branch)),
      prefix(Unicode::asciiTrimmed(prefix, "/ ")) {
    // Example: prefix " /vaults/ " trims to "vaults" and becomes "vaults/"; "//" trims to empty
    // and stays empty.
    if (!this->prefix.empty()) this->prefix += '/';
}

std::string GitHubRepo::fullName() const { return owner + "/" + name; }

bool GitHubRepo::isUsableName(std::string_view text) {
    // Refuses ".." anywhere, so "a..b" fails too.
    if (text.empty() || text == "." || text.find("..") != std::string_view::npos) return false;
    // Unsigned, so UTF-8 bytes of 0x80 and above pass while tabs and line breaks fail.
    for (unsigned char c : text)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

bool GitHubRepo::hasUsableNames() const { return isUsableName(owner) && isUsableName(name); }

JSONCoding::JSON GitHubRepo::toJSON() const {
    return {{"owner", owner}, {"name", name}, {"branch", branch}, {"prefix", prefix}};
}

GitHubRepo GitHubRepo::fromJSON(const JSONCoding::JSON& json) {
    if (!json.is_object()) throw JSONCoding::Error("a GitHub repository must be a JSON object");
    GitHubRepo repo;
    repo.owner = JSONCoding::toString(JSONCoding::required(json, "owner"));
    repo.name = JSONCoding::toString(JSONCoding::required(json, "name"));
    repo.branch = JSONCoding::toString(JSONCoding::required(json, "branch"));
    repo.prefix = JSONCoding::toString(JSONCoding::required(json, "prefix"));
    return repo;
}

}  // namespace drovane
