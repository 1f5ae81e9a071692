#pragma once
// The whole content of a file, read once into memory of our own: what is checked is what is used later, whatever
// anyone writes to the file meanwhile (a mapping of the file, even a private one, shows such writes). For update
// archives, which are hashed, verified and unpacked from the same bytes. Move-only.

#include <cstddef>
#include <filesystem>

#include "Bytes.h"

namespace drovane {

class FileSnapshot {
  public:
    // Reads the regular file at `path`, at most `maxBytes` long. Throws VaultError::io "<step>: <system error>" when
    // it cannot be opened, examined or read, is not a regular file ("open: Invalid argument") or is longer
    // ("read: File too large").
    FileSnapshot(const std::filesystem::path& path, size_t maxBytes);
    FileSnapshot(FileSnapshot&&) noexcept = default;
    FileSnapshot& operator=(FileSnapshot&&) = delete;
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    ByteView bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

}  // namespace drovane
