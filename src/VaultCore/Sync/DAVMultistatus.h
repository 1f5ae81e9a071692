#pragma once
// The parser of a WebDAV Multi-Status (207) body, as a PROPFIND listing returns it. Elements are matched by
// namespace URI and local name, so whatever prefix a server binds to "DAV:" (or the default namespace) reads the
// same. External entities are never loaded.

#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"

namespace drovane::DAVMultistatus {

// One "response" element, in document order.
struct Entry {
    std::string href;                 // the first "href" of the response, trimmed; empty when there is none
    std::optional<std::string> etag;  // the last "getetag", trimmed; present but empty for an empty element
    bool isCollection = false;        // a "collection" element appeared inside the response

    bool operator==(const Entry&) const = default;
};

// Throws SyncError::remote(207, "the server's listing is not valid XML") for a body that is not well formed.
std::vector<Entry> parse(ByteView data);

}  // namespace drovane::DAVMultistatus
