#pragma once
// A whole file mapped read-only into memory, for reading large files (update archives) once without copying them.
// The bytes stay valid while the object lives; a change to the file by someone else meanwhile may show through, so
// map only files nobody else writes. Move-only.

#include <filesystem>

#include "Bytes.h"

namespace drovane {

class MappedFile {
  public:
    // Maps the regular file at `path` (an empty file maps to no bytes). Throws VaultError::io "<step>: <system
    // error>" when it cannot be opened, examined or mapped, or is not a regular file.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    ByteView bytes() const { return {static_cast<const uint8_t*>(data_), size_}; }

  private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace drovane
