/*
 * Mounts an owner-only tmpfs on a folder and detaches it on destruction, holding an
 * OwnMounts::Right during each call.
 */
#include "TmpfsMount.h"

#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "OwnMounts.h"

namespace drovane::test {

TmpfsMount::TmpfsMount(const std::filesystem::path& mountPoint) : mountPoint_(mountPoint) {
    const OwnMounts::Right right;
    const std::string options =
        "size=8m,mode=0700,uid=" + std::to_string(::geteuid()) + ",gid=" + std::to_string(::getegid());
    mounted_ =
        right && ::mount("drovane-drive", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
    const OwnMounts::Right right;
    // Unmounts only after a successful mount; MNT_DETACH proceeds even with files still open.
    if (std::exchange(mounted_, false)) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

}  // namespace drovane::test
