/*
 * Bind-mounts a folder onto itself and then remounts the bind read-only, holding the mount right
 * for each step; release detaches it.
 */
#include "ReadOnlyMount.h"

#include <sys/mount.h>

#include <utility>

#include "OwnMounts.h"

namespace drovane::test {

ReadOnlyMount::ReadOnlyMount(const std::filesystem::path& folder) : folder_(folder) {
    const OwnMounts::Right right;
    // A bind mount takes the read-only flag only through the second, remount call, so this first
    // call cannot make it read-only.
    mounted_ = right && ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted_ && ::mount("none", folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        release();
}

ReadOnlyMount::~ReadOnlyMount() { release(); }

void ReadOnlyMount::release() {
    const OwnMounts::Right right;
    // exchange makes release run once: the destructor after a failed remount finds mounted_
    // already false.
    if (std::exchange(mounted_, false)) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace drovane::test
