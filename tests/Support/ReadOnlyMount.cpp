#include "ReadOnlyMount.h"

#include <sched.h>
#include <sys/mount.h>

#include <utility>

namespace drovane::test {

namespace {

// Made while static objects are constructed: a namespace entered later would be only the calling thread's.
const bool ownMounts =
    ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

}  // namespace

ReadOnlyMount::ReadOnlyMount(const std::filesystem::path& folder) : folder_(folder) {
    mounted_ = ownMounts && ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted_ && ::mount("none", folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        release();
}

ReadOnlyMount::~ReadOnlyMount() { release(); }

void ReadOnlyMount::release() {
    if (std::exchange(mounted_, false)) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace drovane::test
