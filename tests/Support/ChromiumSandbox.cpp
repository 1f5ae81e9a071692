/*
 * Tells whether Chromium can sandbox its renderers here. It first tries to make the namespaces as
 * the ordinary user, and failing that it checks the setuid helper; the first condition that fails
 * becomes the reason.
 */
#include "Support/ChromiumSandbox.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <vector>

#include "Support/OrdinaryUser.h"
#include "Support/RunProgram.h"

namespace drovane::test {

namespace {

// Where Chromium looks for its setuid helper: beside its own program.
constexpr const char* setuidHelper = "/usr/lib/chromium/chrome-sandbox";

// The namespaces Chromium's own sandbox puts its renderers in, made as the person.
bool personMayMakeNamespaces() {
    // unshare runs under the ordinary user's launcher command, and it succeeds only with exit
    // status 0.
    std::vector<std::string> command = OrdinaryUser::launcher();
    command.insert(command.end(), {"unshare", "--user", "--map-root-user", "--pid", "--net", "--fork", "true"});
    return runProgram(command).exitStatus == 0;
}

}  // namespace

std::optional<std::string> whyChromiumHasNoSandbox() {
    if (personMayMakeNamespaces()) return std::nullopt;
    const std::string noNamespaces =
        "Chromium has no sandbox here: an ordinary user may not make user namespaces (a container, a chroot or a "
        "hardened kernel), and ";
    struct stat helper {};
    if (::stat(setuidHelper, &helper) != 0)
        return noNamespaces + "its setuid helper " + setuidHelper + " is missing (the package chromium-sandbox)";
    if (helper.st_uid != 0 || (helper.st_mode & S_ISUID) == 0)
        return noNamespaces + "its helper " + setuidHelper + " is not setuid root";
    struct statvfs mount {};
    // If statvfs itself fails, the mount is not counted against the helper.
    if (::statvfs(setuidHelper, &mount) == 0 && (mount.f_flag & ST_NOSUID) != 0)
        return noNamespaces + "its setuid helper lies on a file system mounted nosuid";
    // Namespaces are refused, but the helper passes every check here, so no reason is given.
    return std::nullopt;
}

}  // namespace drovane::test
