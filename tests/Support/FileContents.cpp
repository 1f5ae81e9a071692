/*
 * Thin wrappers over std::ifstream, std::ofstream and stat, none of which reports failure: a
 * stream that cannot open yields an empty read or a write that does nothing.
 */
#include "Support/FileContents.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace drovane::test {

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode with istreambuf_iterator reads every byte as stored, with no newline translation
    // and no skipped whitespace.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, ByteView data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void writeSparse(const std::filesystem::path& path, size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (length == 0) return;
    // Seeking to length - 1 and writing a single zero byte sets the file's size to `length`
    // without writing the gap, which the file system may leave unallocated. Returning early on 0
    // avoids a seek to -1.
    out.seekp(static_cast<std::streamoff>(length - 1));
    out.put('\0');
}

std::filesystem::path writeExecutable(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    writeBytes(path, asBytes(std::string_view("#!/bin/sh\n")));
    // owner_all replaces the permissions outright, so the mode becomes exactly 0700.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // `st` starts zeroed, so a failed stat yields 0. The mask drops the file-type bits and keeps
    // the permission, setuid, setgid and sticky bits.
    return st.st_mode & 07777;
}

}  // namespace drovane::test
