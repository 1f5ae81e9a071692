#pragma once
// A folder mounted over itself read-only, as a read-only disk or share is. The mount is made in a mount namespace of
// the test program's own (entered before main, while the program has one thread, so every later thread shares it):
// nobody outside the test sees it, and it goes with the program. An ordinary user makes it in a user namespace of its
// own, where it keeps its user id and, but while it mounts, no more rights than before.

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
