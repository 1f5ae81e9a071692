/*
 * Reads, resolves and splits addresses. parse and resolve load text into a fresh libcurl URL
 * handle, which is freed when the call returns, and copy each part out through part().
 * plainWebHost walks the text by hand for the simplest web addresses, so those never touch
 * libcurl. The query and percent helpers are plain byte walks over views, and they allocate only
 * for their results.
 */
#include "URL.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "Bytes.h"
#include "CurlMemory.h"
#include "Unicode.h"

namespace drovane {

namespace {

// curl's copies of an address are wiped when it frees them: an address may carry a key (an otpauth link).
struct URLHandle {
    // The comma expression runs useWipingAllocator before curl_url, so the handle and every string
    // curl makes for it come from that allocator. curl_url may still return null, and every caller
    // checks for that.
    CURLU* handle = (CurlMemory::useWipingAllocator(), curl_url());
    ~URLHandle() { curl_url_cleanup(handle); }
};

// Both a failed get and a null value give nullopt. The text is copied before curl_free, so the
// caller owns a std::string and never curl's memory.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// libcurl would accept control characters and spaces in some places; an address never holds them.
bool hasNoBlanksOrControls(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

}  // namespace

std::optional<std::string> URL::resolve(std::string_view base, std::string_view reference) {
    // An empty reference is refused here rather than left to curl.
    if (!hasNoBlanksOrControls(base) || !hasNoBlanksOrControls(reference) || reference.empty()) return std::nullopt;
    URLHandle url;
    if (!url.handle) return std::nullopt;
    const std::string baseText(base), referenceText(reference);
    if (curl_url_set(url.handle, CURLUPART_URL, baseText.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(url.handle, CURLUPART_URL, referenceText.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return part(url.handle, CURLUPART_URL);
}

std::optional<URL> URL::parse(std::string_view text) {
    if (!hasNoBlanksOrControls(text)) return std::nullopt;
    URLHandle url;
    if (!url.handle) return std::nullopt;
    std::string input(text);
    const CURLUcode set = curl_url_set(url.handle, CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME);
    // The local copy may hold a key from an otpauth link, so it is wiped as soon as curl has its
    // own copy.
    wipe(input);
    if (set != CURLUE_OK) return std::nullopt;

    URL result;
    result.scheme = Unicode::asciiLowercased(part(url.handle, CURLUPART_SCHEME).value_or(""));
    if (result.scheme.empty()) return std::nullopt;
    result.user = part(url.handle, CURLUPART_USER, CURLU_URLDECODE).value_or("");
    result.password = part(url.handle, CURLUPART_PASSWORD, CURLU_URLDECODE).value_or("");
    std::string host = Unicode::asciiLowercased(part(url.handle, CURLUPART_HOST).value_or(""));
    // "[::1]" is stored as "::1". A lone "[" or "]" is left as it is.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    result.host = host;
    // Without a default-port flag, curl reports a port only when the text has one, so port stays
    // nullopt otherwise. Digits that stoi cannot read, or a value outside 0–65535, reject the
    // whole address.
    if (auto port = part(url.handle, CURLUPART_PORT)) {
        try {
            int value = std::stoi(*port);
            if (value < 0 || value > 65535) return std::nullopt;
            result.port = static_cast<uint16_t>(value);
        } catch (...) {
            return std::nullopt;
        }
    }
    result.path = part(url.handle, CURLUPART_PATH).value_or("");
    result.query = part(url.handle, CURLUPART_QUERY);
    result.fragment = part(url.handle, CURLUPART_FRAGMENT);
    return result;
}

std::optional<std::string> URL::plainWebHost(std::string_view text) {
    // Far below libcurl's limit on the length of an address.
    constexpr size_t longest = 4096;
    if (text.size() > longest) return std::nullopt;
    size_t separator = text.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    std::string scheme = Unicode::asciiLowercased(text.substr(0, separator));
    if (scheme != "https" && scheme != "http") return std::nullopt;
    // This rejects spaces, controls, DEL and every non-ASCII byte, so text with UTF-8 hosts always
    // goes to parse().
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F) return std::nullopt;
    std::string_view rest = text.substr(separator + 3);
    // The host runs up to the first "/", "?" or "#". User info ("@") or a port (":") then fails
    // the character test below, which leaves those addresses to parse().
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return std::nullopt;
    // Only letters outside a–f and x rule out a numeric reading. "0x7f.1" and "cafe.be" both give
    // nullopt, while "example.com" passes because of its "m".
    bool numeric = true;
    for (char c : host) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-' && c != '.') return std::nullopt;
        bool hexadecimal = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
        if (!hexadecimal && c != '.') numeric = false;
    }
    if (numeric) return std::nullopt;
    return Unicode::asciiLowercased(host);
}

std::vector<std::pair<std::string, std::string>> URL::queryItems() const {
    std::vector<std::pair<std::string, std::string>> items;
    if (!query) return items;
    for (const auto& [name, value] : splitQuery(*query)) {
        // In "a&&b" the middle item is dropped. An item like "=x" is kept, with an empty name.
        if (name.empty() && !value) continue;  // an empty item
        items.emplace_back(percentDecode(name), value ? percentDecode(*value) : "");
    }
    return items;
}

std::optional<std::string> URL::queryValue(std::string_view name) const {
    // Names are compared after decoding. The first match wins, so in "k=1&k=2" the value is "1".
    for (auto& [key, value] : queryItems())
        if (key == name) return value;
    return std::nullopt;
}

std::vector<RawQueryItem> splitQuery(std::string_view query) {
    std::vector<RawQueryItem> items;
    while (!query.empty()) {
        size_t ampersand = query.find('&');
        std::string_view item = query.substr(0, ampersand);
        // A trailing "&" empties the query, so "a&" yields only "a". A leading "&" does give an
        // empty first item.
        query = ampersand == std::string_view::npos ? std::string_view() : query.substr(ampersand + 1);
        size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            items.push_back({item, std::nullopt});
        else
            items.push_back({item.substr(0, equals), item.substr(equals + 1)});
    }
    return items;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two bytes after "%". "%41" becomes "A", while "%4" at the end, or "%zz",
        // is copied as written.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexDigitValue(text[i + 1]), lo = hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi << 4 | lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<std::string> strictPercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Unlike percentDecode, a "%" too near the end fails the whole text. For example, "ab%4"
        // gives nullopt.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexDigitValue(text[i + 1]), low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<std::string> strictPercentDecodeUTF8(std::string_view text) {
    auto decoded = strictPercentDecode(text);
    if (!decoded || !Unicode::isValid(*decoded)) return std::nullopt;
    return decoded;
}

std::string percentEncode(std::string_view text, std::string_view alsoKept) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // alsoKept lets a caller keep separators such as "/" in a path. Every other byte is
        // escaped, so a space becomes "%20".
        if (isUnreserved(c) || alsoKept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace drovane
