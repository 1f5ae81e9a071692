#pragma once
// Reading and writing whole files in tests, and a file's permission bits.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "Bytes.h"

namespace drovane::test {

// The whole file as text; empty when it cannot be opened.
std::string readText(const std::filesystem::path& path);
// The whole file as bytes; empty when it cannot be opened.
Bytes readBytes(const std::filesystem::path& path);
// Replaces the file's contents with `data`, creating the file when needed (not its folder).
void writeBytes(const std::filesystem::path& path, ByteView data);
// A file of `length` bytes of zeros at `path` that takes next to no room on the disk (a sparse file: a video's size,
// read as zeros).
void writeSparse(const std::filesystem::path& path, size_t length);
// A small shell script at `path` (its folders created) that only its owner may read, write and run; returns `path`.
std::filesystem::path writeExecutable(const std::filesystem::path& path);
// The permission bits (07777) of what `path` names, following a symbolic link; 0 when it cannot be examined.
mode_t modeOf(const std::filesystem::path& path);

}  // namespace drovane::test
