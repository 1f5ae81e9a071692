/*
 * Bind-mounts the folder while an OwnMounts::Right is held and true, and on destruction detaches
 * the mount lazily, but only if it was made.
 */
#include "BindMount.h"

#include <sys/mount.h>

#include <utility>

#include "OwnMounts.h"

namespace drovane::test {

BindMount::BindMount(const std::filesystem::path& folder, const std::filesystem::path& mountPoint)
    : mountPoint_(mountPoint) {
    const OwnMounts::Right right;
    mounted_ = right && ::mount(folder.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
    const OwnMounts::Right right;
    if (std::exchange(mounted_, false)) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

}  // namespace drovane::test
