#pragma once
// A file given as an image (chosen, dropped, or named on the clipboard), read for its QR codes. Only a plain file is
// read: a pipe would wait for a writer for good, a device such as /dev/zero never ends, a folder holds no image. Only
// one within the bound is read, judged by the size of what was opened (the path may name something else by the
// time it is opened) and by what it turns out to hold (it may have grown since, or report no size at all): never more
// than the bound and a piece is read. The bytes go into memory of their own, wiped when they go (PageBlock), a piece at
// a time, and the read stops at the first piece after a cancel. Any thread.

#include <cstddef>
#include <filesystem>
#include <stop_token>

#include "Bytes.h"
#include "Platform/PageBlock.h"

namespace drovane::ImageFile {

enum class Outcome {
    read,       // `bytes` holds the whole file
    unopened,   // it could not be examined, opened or read to its end (missing, not allowed, a read error)
    notAFile,   // a folder, a pipe, a device or a socket, never read
    tooLarge,   // longer than the bound, by its size or by what it held
    cancelled,  // stopped as the caller asked
};

struct Contents {
    Outcome outcome = Outcome::unopened;
    PageBlock bytes;  // the file's bytes, when read; wiped when they go
    size_t size = 0;
    ByteView view() const { return {bytes.data(), size}; }
};

// How much is read at a time, between two looks at the cancel.
inline constexpr size_t pieceBytes = size_t(1) << 20;

// Reads the file at `path` (a link is followed) if it is a plain file of at most `mostBytes`.
Contents read(const std::filesystem::path& path, size_t mostBytes, std::stop_token cancel = {});

}  // namespace drovane::ImageFile
