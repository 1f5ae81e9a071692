/*
 * Maps a regular file read-only and private through a briefly opened descriptor. The mapping
 * outlives the descriptor, which closes on return. The destructor unmaps it, and the move
 * constructor leaves the source with no mapping to unmap.
 */
#include "Platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "Platform/FileDescriptor.h"
#include "VaultError.h"

namespace drovane {

MappedFile::MappedFile(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) throw VaultError::ioFromErrno("open");
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw VaultError::ioFromErrno("fstat");
    if (!S_ISREG(info.st_mode)) throw VaultError::ioFromErrno("open", EINVAL);
    size_ = static_cast<size_t>(info.st_size);
    // An empty file leaves data_ null with size_ 0, so bytes() gives an empty view and the
    // destructor skips munmap.
    if (size_ == 0) return;  // mmap refuses an empty mapping
    void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (data == MAP_FAILED) throw VaultError::ioFromErrno("mmap");
    data_ = data;
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
    // Clearing the source stops its destructor from unmapping memory the new object now owns.
    other.data_ = nullptr;
    other.size_ = 0;
}

}  // namespace drovane
