#pragma once
// Reads one page of an S3 ListObjectsV2 answer: the (key, ETag) pairs of its "Contents" entries in document order,
// whether the listing is truncated and the token of the next page. Elements are matched by their names as written
// (S3 answers carry no namespace prefix); texts are taken verbatim after entity decoding, never trimmed. External
// entities are never loaded. Pure and thread-safe.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Bytes.h"

namespace drovane::S3ListParser {

struct Page {
    std::vector<std::pair<std::string, std::string>> objects;  // (key, ETag); entries without a key are left out
    bool truncated = false;                                    // "IsTruncated" is exactly "true"
    std::optional<std::string> nextToken;                      // "NextContinuationToken"

    bool operator==(const Page&) const = default;
};

// Throws SyncError::remote(200, "the bucket listing is not valid XML") when the bytes are not well-formed XML.
Page parse(ByteView data);

}  // namespace drovane::S3ListParser
