#pragma once
// Content identity of a byte string: its Git blob object identifier, SHA-1 over "blob <decimal length>\0" followed
// by the bytes, as `git hash-object` prints it. The ETag of the folder and Git stores and the content hash the sync
// engine keeps for every object it has seen.

#include <string>

#include "Bytes.h"

namespace drovane::GitBlob {

// 40 lower-case hexadecimal digits. Pure; never fails.
std::string sha(ByteView data);

}  // namespace drovane::GitBlob
