#include "Bridge/BridgePeerCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "Bridge/NativeMessagingInstaller.h"
#include "Bridge/ProcessHandle.h"
#include "Browser/UnixSocket.h"
#include "Platform/InstallLayout.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// A program whose file was replaced while it ran (a browser updated by the package manager, our own update) is
// named with this suffix. Its file lay at the named path, which only those who may write there could have put.
constexpr std::string_view replacedSuffix = " (deleted)";

// An executable as /proc names it, or the system's reason why it cannot be read.
struct Executable {
    std::optional<std::string> path;
    int error = 0;
};

Executable executableOf(pid_t pid) {
    Executable executable{UnixSocket::executablePath(pid), 0};
    if (!executable.path) executable.error = errno;
    if (executable.path && executable.path->ends_with(replacedSuffix))
        executable.path->resize(executable.path->size() - replacedSuffix.size());
    return executable;
}

fs::path resolvedIfPresent(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
}

bool ownedByRootAlone(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string systemText(int error) { return std::generic_category().message(error); }
// "the peer (process 12)".
std::string named(const std::string& who, pid_t pid) { return who + " (process " + std::to_string(pid) + ")"; }

BridgePeerCheck::Verdict refused(std::string why) { return {.refusal = std::move(why)}; }

// The parent of `child` (named `who` in a refusal), pinned; or the refusal.
struct Parent {
    std::optional<ProcessHandle> handle;
    std::string refusal;
};

Parent parentOf(const ProcessHandle& child, const std::string& who) {
    const std::optional<pid_t> id = UnixSocket::parentPID(child.pid());
    if (!id) return {std::nullopt, "the parent of " + who + " cannot be read: " + systemText(errno)};
    if (*id < 2) return {std::nullopt, who + " has no parent left: what started it has ended"};
    std::optional<ProcessHandle> handle = ProcessHandle::open(*id);
    if (!handle) return {std::nullopt, "the parent of " + who + " has gone"};
    return {std::move(handle), {}};
}

}  // namespace

BridgePeerCheck BridgePeerCheck::forThisProgram() { return BridgePeerCheck(InstallLayout::hostExecutable()); }

BridgePeerCheck::BridgePeerCheck(const fs::path& hostPath) : hostPath_(resolvedIfPresent(hostPath)) {}

BridgePeerCheck::Verdict BridgePeerCheck::check(int socketFD) const {
    const std::optional<ucred> credentials = UnixSocket::peerCredentials(socketFD);
    if (!credentials) return refused("its credentials cannot be read: " + systemText(errno));
    if (credentials->uid != ::geteuid()) return refused("it runs as user " + std::to_string(credentials->uid));
    const std::optional<ProcessHandle> peer = ProcessHandle::ofSocketPeer(socketFD);
    if (!peer) return refused(named("the peer", credentials->pid) + " has gone");
    const std::string peerName = named("the peer", peer->pid());
    const Executable peerExecutable = executableOf(peer->pid());
    if (!peerExecutable.path)
        return refused("the executable of " + peerName + " cannot be read: " + systemText(peerExecutable.error));
    if (*peerExecutable.path != hostPath_.string())
        return refused(peerName + " runs " + *peerExecutable.path + ", not " + hostPath_.string());

    const Parent parent = parentOf(*peer, peerName);
    if (!parent.handle) return refused(parent.refusal);
    const std::string parentName = named("its parent", parent.handle->pid());
    const Executable parentExecutable = executableOf(parent.handle->pid());
    Verdict accepted{.accepted = true};
    std::optional<ProcessHandle> grandparent;
    if (parentExecutable.path && isBrowser(*parentExecutable.path)) {
        // A host that connected by itself.
        accepted.browser = parent.handle->pid();
        accepted.browserExecutable = *parentExecutable.path;
    } else {
        // The helper of a host: the host is ours, or at least keeps its memory to itself, as ours does.
        const bool hostParent =
            parentExecutable.path ? *parentExecutable.path == hostPath_.string() : parentExecutable.error == EACCES;
        if (!hostParent && parentExecutable.path)
            return refused(parentName + " runs " + *parentExecutable.path + ", which is no browser");
        if (!hostParent)
            return refused("the executable of " + parentName +
                           " cannot be read: " + systemText(parentExecutable.error));
        Parent browser = parentOf(*parent.handle, parentName);
        if (!browser.handle) return refused(browser.refusal);
        const std::string browserName = named("the process that started its parent", browser.handle->pid());
        const Executable browserExecutable = executableOf(browser.handle->pid());
        if (!browserExecutable.path)
            return refused("the executable of " + browserName +
                           " cannot be read: " + systemText(browserExecutable.error));
        if (!isBrowser(*browserExecutable.path))
            return refused(browserName + " runs " + *browserExecutable.path + ", which is no browser");
        accepted.browser = browser.handle->pid();
        accepted.browserExecutable = *browserExecutable.path;
        grandparent = std::move(browser.handle);
    }

    // Had a process above exited before its pidfd was opened, the one below would have a new parent by now.
    const bool unchanged =
        peer->isRunning() && UnixSocket::parentPID(peer->pid()) == parent.handle->pid() && parent.handle->isRunning() &&
        (accepted.browser == parent.handle->pid() ||
         (UnixSocket::parentPID(parent.handle->pid()) == accepted.browser && grandparent && grandparent->isRunning()));
    if (!unchanged) return refused("the processes above " + peerName + " changed while they were checked");
    return accepted;
}

bool BridgePeerCheck::isBrowser(const std::string& executable) const {
    return NativeMessagingInstaller::browserWithExecutable(executable) && ownedByRootAlone(executable);
}

}  // namespace drovane
