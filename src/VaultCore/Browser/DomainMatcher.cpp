#include "Browser/DomainMatcher.h"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

#include "Browser/PublicSuffixList.h"
#include "Model/CanonicalText.h"

namespace drovane {

namespace {

// A host's labels joined with "." (lower case, dots and spaces trimmed from both ends, empty labels dropped) with
// the offset of each label, so that every candidate suffix is a view into this one text.
struct Labels {
    std::string text;
    std::vector<size_t> starts;

    size_t count() const { return starts.size(); }
    std::string_view from(size_t index) const { return std::string_view(text).substr(starts[index]); }
};

Labels labels(std::string_view host) {
    std::string lower = CanonicalText::lowercased(host);
    std::string_view rest = lower;
    auto isTrimmed = [](char c) { return c == '.' || c == ' '; };
    while (!rest.empty() && isTrimmed(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && isTrimmed(rest.back())) rest.remove_suffix(1);

    Labels result;
    while (!rest.empty()) {
        size_t dot = rest.find('.');
        std::string_view label = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        if (label.empty()) continue;
        if (!result.text.empty()) result.text.push_back('.');
        result.starts.push_back(result.text.size());
        result.text.append(label);
    }
    return result;
}

// Unicode characters: every byte that does not continue a UTF-8 sequence starts one.
size_t characterCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool isIPAddress(std::string_view text) {
    std::string address(text);
    unsigned char buffer[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, address.c_str(), buffer) == 1 || inet_pton(AF_INET6, address.c_str(), buffer) == 1;
}

// Whether the host has a public suffix to look for: two labels or more, not an IP address, and no longer than DNS
// allows. Longer hosts are never matched, since each candidate suffix is hashed whole and matching would cost time
// in the square of the label count.
bool matchable(const Labels& host) {
    return host.count() >= 2 && characterCount(host.text) <= DomainMatcher::maxHostLength && !isIPAddress(host.text);
}

// The index of the first label of the public suffix among at least two labels; absent when an exception rule
// names a top-level label. Candidates go from the longest to the shortest, so the first match is the longest rule.
std::optional<size_t> suffixStart(const DomainMatcher& matcher, const Labels& host) {
    size_t last = host.count() - 1;
    for (size_t i = 0; i <= last; ++i) {
        std::string_view candidate = host.from(i);
        if (matcher.exceptions().contains(candidate)) {
            if (i == last) return std::nullopt;
            return i + 1;
        }
        if (matcher.rules().contains(candidate)) return i;
        if (i < last && matcher.wildcards().contains(host.from(i + 1))) return i;
    }
    return last;  // every top-level label is a public suffix of its own
}

}  // namespace

DomainMatcher::DomainMatcher(std::string_view rules) {
    PublicSuffixList::forEachRule(rules, [this](std::string token) {
        if (token.starts_with("!"))
            exceptions_.insert(token.substr(1));
        else if (token.starts_with("*."))
            wildcards_.insert(token.substr(2));
        else
            rules_.insert(std::move(token));
    });
}

const DomainMatcher& DomainMatcher::shared() {
    // A function-local static: the first caller builds it, concurrent first callers wait for that one build.
    static const DomainMatcher matcher = [] {
        std::string text(PublicSuffixList::rules);
        text.push_back('\n');
        text.append(PublicSuffixList::punycodeRules);
        return DomainMatcher(text);
    }();
    return matcher;
}

bool DomainMatcher::longerThanDNSAllows(std::string_view host) {
    return characterCount(labels(host).text) > maxHostLength;
}

std::optional<std::string> DomainMatcher::publicSuffix(std::string_view host) const {
    Labels hostLabels = labels(host);
    if (!matchable(hostLabels)) return std::nullopt;
    auto start = suffixStart(*this, hostLabels);
    if (!start) return std::nullopt;
    return std::string(hostLabels.from(*start));
}

std::string DomainMatcher::registrableDomain(std::string_view host) const {
    Labels hostLabels = labels(host);
    if (!matchable(hostLabels)) return hostLabels.text;
    auto start = suffixStart(*this, hostLabels);
    if (!start || *start == 0) return hostLabels.text;
    return std::string(hostLabels.from(*start - 1));
}

bool DomainMatcher::sameSite(std::string_view first, std::string_view second) const {
    return registrableDomain(first) == registrableDomain(second);
}

}  // namespace drovane
