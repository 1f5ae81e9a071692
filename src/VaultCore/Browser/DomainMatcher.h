#pragma once
// Which part of a host name is a public suffix and which is the registrable domain, by the rules of the Public
// Suffix List. A login saved for one host of a site may be offered on another host of the same site, but never
// across sites that merely share a public suffix ("co.uk", "github.io").
//
// Hosts are compared as lower-cased text; Unicode and punycode forms are not converted into each other. The shared
// matcher therefore carries both forms of every internationalised rule, since browsers report hosts in punycode.
// No query fails: a host that is empty, a single label or an IP address simply has no public suffix, and neither
// has one longer than DNS allows (maxHostLength characters), which is never matched against the rules.
// A matcher is immutable: safe to use from any number of threads.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace drovane {

class DomainMatcher {
  public:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using RuleSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

    // The most characters of a DNS name in text form, without a trailing dot.
    static constexpr size_t maxHostLength = 253;
    // Whether the host, lower-cased and trimmed of empty labels, has more characters than DNS allows.
    static bool longerThanDNSAllows(std::string_view host);

    // Parses a text in Public Suffix List syntax. Never fails; an empty or comment-only text gives an empty matcher.
    explicit DomainMatcher(std::string_view rules);

    // The matcher of the list compiled into the library (both sections, plus the punycode form of every
    // internationalised rule). Built once, on first use, by whichever thread comes first; lives until exit.
    static const DomainMatcher& shared();

    const RuleSet& rules() const { return rules_; }            // ordinary rules
    const RuleSet& wildcards() const { return wildcards_; }    // the parent of each "*." rule
    const RuleSet& exceptions() const { return exceptions_; }  // each "!" rule without its mark
    size_t ruleCount() const { return rules_.size() + wildcards_.size() + exceptions_.size(); }

    // The public suffix of the host (longest matching rule; an exception wins over the wildcard above it; a
    // top-level label without a rule is a suffix of its own). Absent for fewer than two labels or an IP address.
    std::optional<std::string> publicSuffix(std::string_view host) const;
    // The public suffix plus one label. The normalised host itself (lower case, no empty labels) when it has no
    // public suffix or is one; the empty text for an empty host.
    std::string registrableDomain(std::string_view host) const;
    // Whether the two hosts have the same registrable domain.
    bool sameSite(std::string_view first, std::string_view second) const;

  private:
    RuleSet rules_;
    RuleSet wildcards_;
    RuleSet exceptions_;
};

}  // namespace drovane
