#include "Crypto/TOTP.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

#include "Model/CanonicalText.h"
#include "URL.h"
#include "Unicode.h"

namespace drovane {

namespace {

constexpr std::string_view otpauthPrefix = "otpauth://";
constexpr std::string_view base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// The 5-bit value of each upper-case alphabet character; -1 for every other code point below 128.
const std::array<int8_t, 128>& base32Values() {
    static const std::array<int8_t, 128> values = [] {
        std::array<int8_t, 128> table;
        table.fill(-1);
        for (size_t i = 0; i < base32Alphabet.size(); ++i)
            table[static_cast<unsigned char>(base32Alphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();
    return values;
}

// Copies of key text are wiped before they are freed.
template <class Text>
struct WipeOnExit {
    Text& text;
    ~WipeOnExit() { sodium_memzero(text.data(), text.size() * sizeof(text[0])); }
};

// The scheme compared case-insensitively. ASCII folding is exact here: no other character lower-cases to one of
// the prefix's characters.
bool isOtpauthLink(std::string_view trimmedText) {
    if (trimmedText.size() < otpauthPrefix.size()) return false;
    for (size_t i = 0; i < otpauthPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(trimmedText[i])) != otpauthPrefix[i]) return false;
    return true;
}

struct QueryItem {
    std::string name;                  // lower-cased
    std::optional<std::string> value;  // none when the item has no "="
};

// The link's query items as the otpauth reader sees them: names lower-cased, values percent-decoded, a value
// missing (rather than empty) when the item has no equals sign.
std::vector<QueryItem> queryItems(std::string_view query) {
    const std::vector<RawQueryItem> raw = splitQuery(query);
    std::vector<QueryItem> items;
    items.reserve(raw.size());  // growing would free a short value held in the item itself unwiped
    for (const auto& [name, value] : raw) {
        // A name may hold the key too, in a link written wrong ("?JBSW…" without "secret=").
        std::string decodedName = percentDecode(name);
        QueryItem parsed{CanonicalText::lowercased(decodedName), std::nullopt};
        wipe(decodedName);
        if (value) parsed.value = percentDecode(*value);
        items.push_back(std::move(parsed));
    }
    return items;
}

// A parsed link and its query items are copies of the key: wiped before they go.
struct WipeLinkOnExit {
    std::optional<URL>& url;
    std::vector<QueryItem>& items;
    ~WipeLinkOnExit() {
        if (url) {
            for (std::string* part : {&url->scheme, &url->user, &url->password, &url->host, &url->path}) wipe(*part);
            for (std::optional<std::string>* part : {&url->query, &url->fragment})
                if (*part) wipe(**part);
        }
        for (QueryItem& item : items) {
            wipe(item.name);
            if (item.value) wipe(*item.value);
        }
    }
};

// The first item of that (lower-case) name.
const QueryItem* firstItem(const std::vector<QueryItem>& items, std::string_view name) {
    for (const QueryItem& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

// An optional sign and one or more ASCII digits, nothing else, within the signed 64-bit range.
std::optional<int64_t> decimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // Read the magnitude as unsigned so that the most negative value fits too.
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) return std::nullopt;
    return magnitude == maxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

int64_t integerItem(const std::vector<QueryItem>& items, std::string_view name, int64_t fallback) {
    const QueryItem* item = firstItem(items, name);
    if (!item || !item->value) return fallback;
    return decimalInteger(*item->value).value_or(fallback);
}

std::optional<TOTP> parseLink(std::string_view link) {
    std::optional<URL> url = URL::parse(link);
    std::vector<QueryItem> items;
    WipeLinkOnExit wipeLink{url, items};
    if (!url || !url->query) return std::nullopt;
    items = queryItems(*url->query);
    const QueryItem* secretItem = firstItem(items, "secret");
    if (!secretItem || !secretItem->value) return std::nullopt;
    auto secret = TOTP::base32Decode(*secretItem->value);
    if (!secret) return std::nullopt;
    const QueryItem* algorithmItem = firstItem(items, "algorithm");
    std::string algorithmName = algorithmItem && algorithmItem->value ? *algorithmItem->value : "SHA1";
    auto algorithm = TOTP::algorithmFromRawValue(Unicode::uppercased(algorithmName));
    return TOTP(std::move(*secret), integerItem(items, "digits", 6), integerItem(items, "period", 30),
                algorithm.value_or(TOTP::Algorithm::sha1));
}

const EVP_MD* digest(TOTP::Algorithm algorithm) {
    switch (algorithm) {
        case TOTP::Algorithm::sha256:
            return EVP_sha256();
        case TOTP::Algorithm::sha512:
            return EVP_sha512();
        case TOTP::Algorithm::sha1:
            break;
    }
    return EVP_sha1();
}

// Seconds since 1970 truncated to a whole number and clamped to the type's range (NaN counts as 0).
int64_t wholeSeconds(Timestamp at) {
    if (!(at == at)) return 0;
    if (at >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (at <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(at);
}

}  // namespace

std::string_view TOTP::rawValue(Algorithm algorithm) {
    switch (algorithm) {
        case Algorithm::sha256:
            return "SHA256";
        case Algorithm::sha512:
            return "SHA512";
        case Algorithm::sha1:
            break;
    }
    return "SHA1";
}

std::optional<TOTP::Algorithm> TOTP::algorithmFromRawValue(std::string_view rawValue) {
    for (Algorithm algorithm : {Algorithm::sha1, Algorithm::sha256, Algorithm::sha512})
        if (TOTP::rawValue(algorithm) == rawValue) return algorithm;
    return std::nullopt;
}

TOTP::TOTP(Bytes secret, int64_t digits, int64_t period, Algorithm algorithm)
    : secret_(std::move(secret)), digits_(digits), period_(period), algorithm_(algorithm) {}

TOTP::~TOTP() { wipe(secret_); }

std::optional<TOTP> TOTP::parse(std::string_view text) {
    std::string trimmedText = Unicode::trimmed(text);
    WipeOnExit wipeTrimmed{trimmedText};
    if (isOtpauthLink(trimmedText)) return parseLink(trimmedText);
    auto secret = base32Decode(trimmedText);
    if (!secret || secret->empty()) return std::nullopt;
    return TOTP(std::move(*secret));
}

std::optional<Bytes> TOTP::base32Decode(std::string_view text) {
    const auto& values = base32Values();
    Bytes output;
    output.reserve(text.size() * 5 / 8 + 1);  // never outgrown: a buffer that grows leaves the key's bytes behind
    uint32_t accumulator = 0;
    int pendingBits = 0;
    std::string upper = Unicode::uppercased(text);
    WipeOnExit wipeUpper{upper};
    std::u32string characters = Unicode::codePoints(upper);
    WipeOnExit wipeCharacters{characters};
    for (char32_t c : characters) {
        if (c == U'=' || c == U' ' || c == U'-') continue;
        if (c >= values.size() || values[c] < 0) {
            wipe(output);
            return std::nullopt;
        }
        // Only the pending bits matter; keeping the accumulator short keeps them from being shifted out.
        accumulator = (accumulator << 5 | static_cast<uint32_t>(values[c])) & 0xFFFF;
        pendingBits += 5;
        if (pendingBits >= 8) {
            output.push_back(static_cast<uint8_t>(accumulator >> (pendingBits - 8)));
            pendingBits -= 8;
        }
    }
    return output;
}

std::string TOTP::code(Timestamp at) const {
    if (period_ < 1 || digits_ < 0 || digits_ > maxDigits) return {};
    uint64_t seconds = 0;
    if (at >= 18446744073709551616.0)
        seconds = std::numeric_limits<uint64_t>::max();
    else if (at > 0)
        seconds = static_cast<uint64_t>(at);
    uint64_t counter = seconds / static_cast<uint64_t>(period_);

    std::array<uint8_t, 8> message;
    for (int i = 7; i >= 0; --i, counter >>= 8) message[static_cast<size_t>(i)] = static_cast<uint8_t>(counter);
    static const uint8_t noKey = 0;  // HMAC wants a pointer even for an empty key
    std::array<uint8_t, EVP_MAX_MD_SIZE> mac;
    unsigned macLength = 0;
    if (!HMAC(digest(algorithm_), secret_.empty() ? &noKey : secret_.data(), static_cast<int>(secret_.size()),
              message.data(), message.size(), mac.data(), &macLength) ||
        macLength < 20)
        return {};

    size_t offset = mac[macLength - 1] & 0x0F;
    uint32_t value = (static_cast<uint32_t>(mac[offset] & 0x7F) << 24) |
                     (static_cast<uint32_t>(mac[offset + 1]) << 16) | (static_cast<uint32_t>(mac[offset + 2]) << 8) |
                     static_cast<uint32_t>(mac[offset + 3]);
    // The value is below 2^31, so from ten digits on the modulus leaves it unchanged (and 10^digits would overflow).
    static constexpr uint32_t powersOfTen[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    if (digits_ < 10) value %= powersOfTen[digits_];

    std::string number = std::to_string(value);
    auto width = static_cast<size_t>(digits_);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return number;
}

int64_t TOTP::secondsRemaining(Timestamp at) const {
    if (period_ < 1) return 0;
    int64_t seconds = wholeSeconds(at);
    // Before 1970 the remainder is negative and the result exceeds the period; wide arithmetic keeps that exact.
    __int128 remaining = static_cast<__int128>(period_) - seconds % period_;
    if (remaining > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(remaining);
}

std::optional<TOTP::Label> TOTP::label(std::string_view text) {
    std::string trimmedText = Unicode::trimmed(text);
    WipeOnExit wipeTrimmed{trimmedText};
    if (!isOtpauthLink(trimmedText)) return std::nullopt;
    std::optional<URL> url = URL::parse(trimmedText);
    std::vector<QueryItem> items;
    WipeLinkOnExit wipeLink{url, items};
    if (!url) return std::nullopt;

    std::string_view path = url->path;
    if (path.starts_with('/')) path.remove_prefix(1);
    std::string decoded = strictPercentDecodeUTF8(path).value_or(std::string(path));

    Label label;
    std::optional<std::string> labelIssuer;
    std::string account = decoded;
    if (size_t colon = decoded.find(':'); colon != std::string::npos) {
        labelIssuer = Unicode::trimmed(std::string_view(decoded).substr(0, colon), Unicode::isBlank);
        account = Unicode::trimmed(std::string_view(decoded).substr(colon + 1), Unicode::isBlank);
    }

    if (url->query) items = queryItems(*url->query);
    const QueryItem* issuerItem = firstItem(items, "issuer");
    if (issuerItem && issuerItem->value && !issuerItem->value->empty())
        label.issuer = issuerItem->value;
    else if (labelIssuer && !labelIssuer->empty())
        label.issuer = labelIssuer;
    if (!account.empty()) label.account = account;
    return label;
}

}  // namespace drovane
