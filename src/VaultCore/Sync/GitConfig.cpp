#include "Sync/GitConfig.h"

#include <utf8proc.h>

#include "URL.h"
#include "Unicode.h"

namespace drovane {

namespace {

bool isPrefixEdge(char32_t c) { return c == U'/' || c == U' '; }

bool isControl(char32_t c) {
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF;
}

// White space, line breaks, control and format characters, or bytes that are not UTF-8 at all.
bool hasSpaceOrControl(std::string_view text) {
    if (!Unicode::isValid(text)) return true;
    for (char32_t c : Unicode::codePoints(text))
        if (Unicode::isWhiteSpace(c) || isControl(c)) return true;
    return false;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool beginsWithDash(std::string_view text) { return !text.empty() && text.front() == '-'; }

}  // namespace

GitConfig::GitConfig(std::string_view url, std::string_view branch, std::string_view prefix)
    : url(Unicode::trimmed(url)),
      branch(Unicode::trimmed(branch, Unicode::isBlank)),
      prefix(Unicode::trimmed(prefix, isPrefixEdge)) {
    if (this->branch.empty()) this->branch = "main";
    if (!this->prefix.empty()) this->prefix += "/";
}

bool GitConfig::isValid() const {
    // Credentials in the address would end up in .git/config and in error texts.
    if (auto parsed = URL::parse(url))
        if ((parsed->scheme == "http" || parsed->scheme == "https") &&
            (!parsed->user.empty() || !parsed->password.empty()))
            return false;
    // A leading "-" would be read as an option; "::" selects a remote helper ("ext::sh -c ...").
    if (url.empty() || beginsWithDash(url) || contains(url, "::") || hasSpaceOrControl(url)) return false;
    if (beginsWithDash(branch) || contains(branch, "..") || hasSpaceOrControl(branch)) return false;
    if (beginsWithDash(prefix) || contains(prefix, "..")) return false;
    return true;
}

JSONCoding::JSON GitConfig::toJSON() const {
    return JSONCoding::JSON{{"url", url}, {"branch", branch}, {"prefix", prefix}};
}

GitConfig GitConfig::fromJSON(const JSONCoding::JSON& json) {
    GitConfig config;
    config.url = JSONCoding::toString(JSONCoding::required(json, "url"));
    config.branch = JSONCoding::toString(JSONCoding::required(json, "branch"));
    config.prefix = JSONCoding::toString(JSONCoding::required(json, "prefix"));
    return config;
}

}  // namespace drovane
