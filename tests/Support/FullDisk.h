#pragma once
// A small file system (a tmpfs of 64 KiB) mounted on an empty folder among the test program's own mounts
// (OwnMounts), owned by this user, that fill() then fills to the last block: new files and folders are still made
// (it has inodes left), as on a full disk, but a byte written to one is refused with ENOSPC.

#include <filesystem>

namespace drovane::test {

class FullDisk {
  public:
    explicit FullDisk(const std::filesystem::path& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False where this program may not mount: the test skips then.
    bool ok() const { return mounted_; }
    // Takes every free block with a hidden file; true once a write was refused for want of room.
    bool fill();

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

}  // namespace drovane::test
