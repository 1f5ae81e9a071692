/*
 * The constructor mounts a 64 KiB tmpfs on the folder while holding an OwnMounts::Right, and
 * records whether the mount succeeded. fill() then appends zeros to a hidden file until the kernel
 * refuses. The destructor detaches the mount only when this object made it.
 */
#include "FullDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "OwnMounts.h"

namespace drovane::test {

FullDisk::FullDisk(const std::filesystem::path& folder) : folder_(folder) {
    const OwnMounts::Right right;
    // Mounting with the effective uid and gid makes the tmpfs root owned by the running user, so
    // the test can create files in it.
    const std::string options = "size=64k,mode=0700,uid=" + std::to_string(::geteuid()) +
                                ",gid=" + std::to_string(::getegid());
    mounted_ = right && ::mount("drovane-full", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

FullDisk::~FullDisk() {
    const OwnMounts::Right right;
    // exchange clears the flag so the unmount runs at most once. MNT_DETACH lets the unmount
    // proceed even while files inside are still open.
    if (std::exchange(mounted_, false)) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool FullDisk::fill() {
    const int fd = ::open((folder_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char block[4096] = {};
    int error = 0;
    // 1024 blocks of 4096 bytes come to 4 MiB, far more than the 64 KiB mount holds, so the loop
    // normally ends on an error.
    for (int i = 0; i < 1024 && !error; ++i) {
        if (::write(fd, block, sizeof block) < 0) error = errno;
    }
    // A last partial block may still fit: bytes one by one until none does.
    while (error == ENOSPC && ::write(fd, block, 1) == 1) {
    }
    ::close(fd);
    // Any error other than ENOSPC, or no error at all, counts as not filled.
    return error == ENOSPC;
}

}  // namespace drovane::test
