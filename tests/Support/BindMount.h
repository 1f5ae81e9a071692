#pragma once
// A folder mounted on another, as a drive or share is mounted on its mount point, among the test program's own mounts
// (OwnMounts): nobody outside the test sees it. Unmounted when it goes: the mount point is the bare folder again, and
// the folder keeps what was written through it, for the next mount to show.

#include <filesystem>

namespace drovane::test {

class BindMount {
  public:
    BindMount(const std::filesystem::path& folder, const std::filesystem::path& mountPoint);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    // False where this program may not mount (neither root nor allowed a user namespace): the test skips then.
    bool ok() const { return mounted_; }

  private:
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
};

}  // namespace drovane::test
