#pragma once
// An empty file system (a tmpfs, owned by this user) mounted on a folder as a drive is, among the test program's own
// mounts (OwnMounts): nobody outside the test sees it, so it may stand over a folder of the system's such as /media.
// Unmounted, with everything written to it, when it goes: the folder beneath shows again as it was.

#include <filesystem>

namespace drovane::test {

class TmpfsMount {
  public:
    explicit TmpfsMount(const std::filesystem::path& mountPoint);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    // False where this program may not mount (neither root nor allowed a user namespace): the test skips then.
    bool ok() const { return mounted_; }

  private:
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
};

}  // namespace drovane::test
