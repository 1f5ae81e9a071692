#pragma once
// A folder mounted over itself read-only, as a read-only disk or share is, among the test program's own mounts
// (OwnMounts): nobody outside the test sees it.

#include <filesystem>

namespace drovane::test {

class ReadOnlyMount {
  public:
    explicit ReadOnlyMount(const std::filesystem::path& folder);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    // False where this program may not mount (neither root nor allowed a user namespace): the test skips then.
    bool ok() const { return mounted_; }

  private:
    void release();

    std::filesystem::path folder_;
    bool mounted_ = false;
};

}  // namespace drovane::test
