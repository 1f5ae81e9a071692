#include "OwnMounts.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace drovane::test::OwnMounts {

namespace {

bool writeText(const char* path, const std::string& text) {
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(file);
    return written;
}

// Leaves the calling thread's capabilities permitted as they are, and puts only CAP_SYS_ADMIN, or none, in effect.
bool onlySysAdmin(bool inEffect) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (auto& part : data) part.effective = 0;
    if (inEffect) data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective = CAP_TO_MASK(CAP_SYS_ADMIN);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Whether this process mounts in a user namespace of its own: an ordinary user may not make a mount namespace
// otherwise. It keeps its user and group ids there. The capabilities it gains there would let it past the
// permissions of its own files as root's do, so they are in effect only while it mounts.
bool inOwnUserNamespace = false;

bool enterUserNamespace() {
    const std::string user = std::to_string(::geteuid()), group = std::to_string(::getegid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeText("/proc/self/uid_map", user + " " + user + " 1") &&
           writeText("/proc/self/setgroups", "deny") && writeText("/proc/self/gid_map", group + " " + group + " 1");
}

bool makeOwnMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        if (!enterUserNamespace()) return false;
        inOwnUserNamespace = true;
    }
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           (!inOwnUserNamespace || onlySysAdmin(false));
}

// Made while static objects are constructed: a namespace entered later would be only the calling thread's.
const bool ownMounts = makeOwnMounts();

}  // namespace

bool available() { return ownMounts; }

Right::Right() : granted_(ownMounts && (!inOwnUserNamespace || onlySysAdmin(true))) {}

Right::~Right() {
    if (inOwnUserNamespace) onlySysAdmin(false);
}

}  // namespace drovane::test::OwnMounts
