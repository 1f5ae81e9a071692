/*
 * Builds AWS Signature Version 4 headers for one request. sign() parses the address once, adds
 * "host", "x-amz-content-sha256" and "x-amz-date" to the caller's headers, and builds the
 * canonical request from five parts: the method, the re-encoded path, the sorted query, the
 * lower-cased and sorted headers, and the payload hash. It hashes that request into the string to
 * sign and signs it with a key chained through HMACs of the day, region and service. Intermediate
 * keys live in SecureBytes, and their plain copies are wiped. The public step functions each parse
 * their own URL; sign() calls the optional<URL> overloads instead, so it parses only once.
 */
#include "Sync/SigV4.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "Crypto/Hash.h"
#include "URL.h"
#include "Unicode.h"

namespace drovane::SigV4 {

namespace {

// Decoded once and encoded again, so that the signed form is the one S3 computes however the caller escaped.
std::string reencode(std::string_view text, bool keepSlash) {
    // When strict decoding fails, the raw text is encoded as it stands, so a stray "%" goes out as
    // "%25"; "a%2Fb" with keepSlash decodes to "a/b" and keeps the "/".
    auto decoded = strictPercentDecode(text);
    return percentEncode(decoded ? *decoded : std::string(text), keepSlash ? "/" : "");
}

// A header value as signed: blanks and tabs trimmed from both ends, and each run of them inside made one blank, as
// S3 computes it on its side (a value sent with two inner blanks is verified with one).
std::string canonicalValue(std::string_view value) {
    std::string out;
    bool inRun = false;
    // Trimming first means a run at either end never leaves a blank: "  a \t b  " becomes "a b".
    for (char c : Unicode::asciiTrimmed(value, " \t")) {
        const bool blank = c == ' ' || c == '\t';
        if (!blank)
            out.push_back(c);
        else if (!inRun)
            out.push_back(' ');
        // Only the first blank or tab of a run emits a blank, because inRun remembers whether the
        // previous character was one.
        inRun = blank;
    }
    return out;
}

Bytes hmac(const SecureBytes& key, std::string_view message) { return Hash::hmacSHA256(key, asBytes(message)); }

// HMAC of the message under a key held in ordinary memory, which is wiped afterwards.
SecureBytes hmacChained(Bytes&& key, std::string_view message) {
    // The HMAC key moves into secure memory before use, and the plain copy is wiped so it does not
    // outlive the call.
    SecureBytes secureKey{ByteView(key)};
    wipe(key);
    Bytes tag = hmac(secureKey, message);
    SecureBytes result{ByteView(tag)};
    wipe(tag);
    return result;
}

SecureBytes signingKey(const SecureBytes& secretKey, std::string_view day, std::string_view region,
                       std::string_view service) {
    // The key material is "AWS4" followed by the secret's bytes; copy_n takes exactly the four
    // letters, without the string's terminating NUL.
    SecureBytes dateKeyMaterial(4 + secretKey.count());
    std::copy_n("AWS4", 4, dateKeyMaterial.data());
    std::copy(secretKey.view().begin(), secretKey.view().end(), dateKeyMaterial.data() + 4);
    // The chain runs day, then region, then service, then "aws4_request"; each step is keyed by
    // the previous result.
    SecureBytes key = hmacChained(hmac(dateKeyMaterial, day), region);
    // toData() hands over a plain copy, which hmacChained wipes after moving it into secure
    // memory.
    key = hmacChained(key.toData(), service);
    return hmacChained(key.toData(), "aws4_request");
}

}  // namespace

std::string amzDate(Timestamp date) {
    // A NaN or infinite date signs as the epoch; floor takes the second a date falls in, so 1.9
    // gives 1 and -0.5 gives -1.
    const double whole = std::isfinite(date) ? std::floor(date) : 0;
    std::time_t seconds = static_cast<std::time_t>(whole);
    std::tm utc{};
    // A time gmtime_r cannot convert also yields the epoch text, so amzDate never fails.
    if (!gmtime_r(&seconds, &utc)) return "19700101T000000Z";
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string sha256Hex(ByteView data) { return hexEncode(Hash::sha256(data)); }

namespace {

// The steps of sign() on the address it parsed once (nullopt when the text is no address).

std::string hostHeader(const std::optional<URL>& url) {
    if (!url || url->host.empty()) return "";
    // A host containing ":" is an IPv6 literal and gets brackets: "::1" with port 8080 gives
    // "[::1]:8080".
    std::string host = url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host;
    if (!url->port) return host;
    if ((url->scheme == "https" && *url->port == 443) || (url->scheme == "http" && *url->port == 80)) return host;
    return host + ":" + std::to_string(*url->port);
}

std::string canonicalURI(const std::optional<URL>& url) {
    if (!url) return "/";
    std::string path = reencode(url->path, true);
    return path.empty() ? "/" : path;
}

std::string canonicalQuery(const std::optional<URL>& url) {
    if (!url || !url->query) return "";
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [name, value] : splitQuery(*url->query)) {
        // An empty item such as the one between "&&" is skipped; a name without "=" is still
        // signed, as "name=".
        if (name.empty() && !value) continue;  // an empty item
        pairs.emplace_back(reencode(name, false), reencode(value.value_or(""), false));
    }
    // Sorting compares the encoded texts, names first and then values, so repeated names are
    // ordered by their values.
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        out += name + "=" + value;
    }
    return out;
}

CanonicalRequest canonicalRequest(std::string_view method, const std::optional<URL>& url,
                                  const std::map<std::string, std::string>& headers, std::string_view payloadHash) {
    std::vector<std::pair<std::string, std::string>> canonical;
    for (const auto& [name, value] : headers)
        canonical.emplace_back(Unicode::asciiLowercased(name), canonicalValue(value));
    // Names differing only in case, which the case-sensitive map keeps apart, both stay, in the
    // map's order.
    std::stable_sort(canonical.begin(), canonical.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string canonicalHeaders, signedHeaders;
    for (const auto& [name, value] : canonical) {
        canonicalHeaders += name + ":" + value + "\n";
        if (!signedHeaders.empty()) signedHeaders += ';';
        signedHeaders += name;
    }
    // canonicalHeaders ends in "\n", so with the joining "\n" an empty line precedes the signed
    // header names.
    std::string text = std::string(method) + "\n" + canonicalURI(url) + "\n" + canonicalQuery(url) + "\n" +
                       canonicalHeaders + "\n" + signedHeaders + "\n" + std::string(payloadHash);
    return {std::move(text), std::move(signedHeaders)};
}

}  // namespace

std::string hostHeader(std::string_view url) { return hostHeader(URL::parse(url)); }

std::string canonicalURI(std::string_view url) { return canonicalURI(URL::parse(url)); }

std::string canonicalQuery(std::string_view url) { return canonicalQuery(URL::parse(url)); }

CanonicalRequest canonicalRequest(std::string_view method, std::string_view url,
                                  const std::map<std::string, std::string>& headers, std::string_view payloadHash) {
    return canonicalRequest(method, URL::parse(url), headers, payloadHash);
}

std::map<std::string, std::string> sign(std::string_view method, std::string_view url,
                                        const std::map<std::string, std::string>& headers, std::string_view payloadHash,
                                        Timestamp date, std::string_view region, std::string_view service,
                                        const Credentials& credentials) {
    const std::string amz = amzDate(date);
    // The scope's day is the first eight characters of the amz date, yyyyMMdd.
    const std::string day = amz.substr(0, 8);

    const std::optional<URL> address = URL::parse(url);
    std::map<std::string, std::string> signedHeaders = headers;
    // These replace caller entries with exactly these names only; an entry like "Host" stays
    // beside them.
    signedHeaders["host"] = hostHeader(address);
    signedHeaders["x-amz-content-sha256"] = std::string(payloadHash);
    signedHeaders["x-amz-date"] = amz;
    const CanonicalRequest request = canonicalRequest(method, address, signedHeaders, payloadHash);

    const std::string scope = day + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
    const std::string stringToSign =
        "AWS4-HMAC-SHA256\n" + amz + "\n" + scope + "\n" + sha256Hex(asBytes(request.text));
    const SecureBytes key = signingKey(credentials.secretKey, day, region, service);
    const std::string signature = hexEncode(hmac(key, stringToSign));

    return {
        {"Authorization", "AWS4-HMAC-SHA256 Credential=" + credentials.accessKey + "/" + scope +
                              ", SignedHeaders=" + request.signedHeaders + ", Signature=" + signature},
        {"x-amz-date", amz},
        {"x-amz-content-sha256", std::string(payloadHash)},
    };
}

}  // namespace drovane::SigV4
