#pragma once
// AWS Signature Version 4 in its header form, as the S3 store signs every request: the whole body's SHA-256 is
// signed (never an unsigned or chunked payload), and the result is the "Authorization", "x-amz-date" and
// "x-amz-content-sha256" headers to set on the request.
//
//   auto added = SigV4::sign("PUT", url, {{"If-None-Match", "*"}}, SigV4::sha256Hex(body), now(), "us-east-1",
//                            "s3", credentials);
//
// Pure functions: nothing is cached (the signing key is derived for every request), any thread may call them at
// once, and none of them fails: degenerate input gives degenerate but well-formed text. The secret key is used only
// as HMAC key material; it is never part of a result.

#include <map>
#include <string>
#include <string_view>

#include "Bytes.h"
#include "Crypto/SecureBytes.h"
#include "Model/Timestamp.h"

namespace drovane::SigV4 {

struct Credentials {
    std::string accessKey;  // sent in clear inside the Authorization header
    SecureBytes secretKey;  // the secret access key's UTF-8 bytes
};

// The headers to add to the request: "Authorization", "x-amz-date" and "x-amz-content-sha256". `url` is the
// absolute address the request goes to, `headers` the caller's own headers to sign besides "host",
// "x-amz-content-sha256" and "x-amz-date" (entries with exactly those names are replaced), `payloadHash` the
// body's sha256Hex. "host" is not returned: the HTTP layer writes it from the same address.
std::map<std::string, std::string> sign(std::string_view method, std::string_view url,
                                        const std::map<std::string, std::string>& headers, std::string_view payloadHash,
                                        Timestamp date, std::string_view region, std::string_view service,
                                        const Credentials& credentials);

// "yyyyMMdd'T'HHmmss'Z'" of the date in UTC (the whole second it falls in), ASCII digits whatever the locale.
std::string amzDate(Timestamp date);

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(ByteView data);

// The steps of sign() on their own, for checking them one by one.

// The value signed as "host": the host (IPv6 in brackets), with ":port" unless the port is absent or the scheme's
// default (443 for https, 80 for http). Empty when the address has no host.
std::string hostHeader(std::string_view url);
// The address's path, decoded once and encoded again with only A-Z a-z 0-9 - . _ ~ and "/" kept; "/" when empty.
std::string canonicalURI(std::string_view url);
// The query's name=value pairs, each side decoded once and encoded again ("/" too), sorted by name, then value.
std::string canonicalQuery(std::string_view url);

struct CanonicalRequest {
    std::string text;           // the six lines that are hashed
    std::string signedHeaders;  // the header names joined by ";"
};
// `headers` must already hold "host", "x-amz-content-sha256" and "x-amz-date".
CanonicalRequest canonicalRequest(std::string_view method, std::string_view url,
                                  const std::map<std::string, std::string>& headers, std::string_view payloadHash);

}  // namespace drovane::SigV4
