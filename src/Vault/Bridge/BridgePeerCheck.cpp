/*
 * Checks the chain of processes behind a Unix-socket peer: the peer itself, its parent, and, when
 * the parent is not a browser, the parent's parent. Each step either returns a refusal that names
 * the process and the system's reason, or moves on. check() fills the Verdict's browser fields
 * from whichever process was found to run an installed browser. Processes are pinned through
 * ProcessHandle and files compared through FileNode, and a final recheck of parenthood confirms
 * that the chain held while it was read.
 */
#include "Bridge/BridgePeerCheck.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "Bridge/NativeMessagingInstaller.h"
#include "OutsideText.h"
#include "Platform/InstallLayout.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// Falls back to the path as given when canonicalisation fails, for instance when the file does not
// exist.
fs::path resolvedIfPresent(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
}

// The strerror-style text for an errno value.
std::string systemText(int error) { return std::generic_category().message(error); }
// "the peer (process 12)".
std::string named(const std::string& who, pid_t pid) { return who + " (process " + std::to_string(pid) + ")"; }

// The designated initializer leaves `accepted` false.
BridgePeerCheck::Verdict refused(std::string why) { return {.refusal = std::move(why)}; }

// A path in a message: another process chose it.
std::string shown(const std::string& path) { return OutsideText::quoted(path); }
std::string shown(const ProcessHandle::Executable& executable) {
    // A replaced executable is marked, since its path no longer names the file the process runs.
    return executable.replaced ? shown(executable.name) + " (deleted)" : shown(executable.name);
}

// Why `process` (named `who`) is refused for the namespaces it is in; nullopt when it shares ours.
std::optional<std::string> namespaceRefusal(const ProcessHandle& process, const std::string& who) {
    const auto others = process.namespacesNotOurs();
    // `value` is unset when the read failed; `error` then holds the errno.
    if (!others.value) return "the namespaces of " + who + " cannot be read: " + systemText(others.error);
    if (others.value->empty()) return std::nullopt;
    std::string which;
    // Joins the names with " and ": two names A and B give "A and B".
    for (const std::string& name : *others.value) which += (which.empty() ? "" : " and ") + name;
    return who + " runs in another " + which + " namespace than this program";
}

// The parent of `child` (named `who`), pinned; or why there is none.
struct Parent {
    std::optional<ProcessHandle> handle;
    std::string refusal;
};

Parent parentOf(const ProcessHandle& child, const std::string& who) {
    auto parent = child.parent();
    if (parent.value) return {std::move(parent.value), {}};
    // ECHILD and ESRCH get messages of their own; any other errno falls through to the generic
    // text.
    if (parent.error == ECHILD) return {std::nullopt, who + " has no parent left: what started it has ended"};
    if (parent.error == ESRCH) return {std::nullopt, "the parent of " + who + " has gone"};
    return {std::nullopt, "the parent of " + who + " cannot be read: " + systemText(parent.error)};
}

}  // namespace

BridgePeerCheck BridgePeerCheck::forThisProgram() { return BridgePeerCheck(InstallLayout::hostExecutable()); }

// Resolved once, so every check compares against the same path.
BridgePeerCheck::BridgePeerCheck(const fs::path& hostPath) : hostPath_(resolvedIfPresent(hostPath)) {}

BridgePeerCheck::Verdict BridgePeerCheck::check(int socketFD) const {
    const ProcessHandle::SocketPeer connected = ProcessHandle::ofSocketPeer(socketFD);
    // The credentials and the user are checked before anything is read from the process.
    if (!connected.credentials) return refused("its credentials cannot be read: " + systemText(connected.error));
    if (connected.credentials->uid != ::geteuid())
        return refused("it runs as user " + std::to_string(connected.credentials->uid));
    // The credentials carry a pid even when no process could be pinned for it, so the refusal can
    // still name it.
    if (!connected.process) return refused(named("the peer", connected.credentials->pid) + " has gone");
    const ProcessHandle& peer = *connected.process;
    const std::string peerName = named("the peer", peer.pid());
    const auto peerExecutable = peer.executable();
    if (!peerExecutable.value)
        return refused("the executable of " + peerName + " cannot be read: " + systemText(peerExecutable.error));
    // The namespace check comes before the file comparison, so the name comparison below reads the
    // peer's path as this program would.
    if (auto refusal = namespaceRefusal(peer, peerName)) return refused(*refusal);
    if (!isHost(*peerExecutable.value)) {
        // Same name but a different file: some other file sits at the host's path in the peer's
        // view.
        if (peerExecutable.value->name == hostPath_.string())
            return refused(peerName + " runs another file than " + shown(hostPath_) + " under its name");
        return refused(peerName + " runs " + shown(*peerExecutable.value) + ", not " + shown(hostPath_));
    }

    Parent parent = parentOf(peer, peerName);
    if (!parent.handle) return refused(parent.refusal);
    const std::string parentName = named("its parent", parent.handle->pid());
    const auto parentExecutable = parent.handle->executable();
    // Built here and filled in as the chain is walked.
    Verdict accepted{.accepted = true};
    std::optional<ProcessHandle> grandparent;
    if (parentExecutable.value) {
        if (auto refusal = namespaceRefusal(*parent.handle, parentName)) return refused(*refusal);
    } else if (parentExecutable.error != EACCES) {
        return refused("the executable of " + parentName + " cannot be read: " + systemText(parentExecutable.error));
    }
    // An unreadable parent cannot be a browser, so it goes down the helper branch and its own
    // parent is examined.
    const std::optional<std::string> parentBrowser =
        parentExecutable.value ? browserRunning(*parentExecutable.value) : std::nullopt;
    if (parentBrowser) {
        // A host that connected by itself.
        accepted.browser = parent.handle->pid();
        accepted.browserExecutable = *parentBrowser;
        accepted.browserFile = parentExecutable.value->file;
    } else {
        // The helper of a host: the host is ours, or at least keeps its memory to itself, as ours does.
        if (parentExecutable.value && !isHost(*parentExecutable.value))
            return refused(parentName + " runs " + shown(*parentExecutable.value) + ", which is no browser");
        Parent browser = parentOf(*parent.handle, parentName);
        if (!browser.handle) return refused(browser.refusal);
        const std::string browserName = named("the process that started its parent", browser.handle->pid());
        const auto browserExecutable = browser.handle->executable();
        if (!browserExecutable.value)
            return refused("the executable of " + browserName +
                           " cannot be read: " + systemText(browserExecutable.error));
        // The browser process must share this program's namespaces too.
        if (auto refusal = namespaceRefusal(*browser.handle, browserName)) return refused(*refusal);
        const std::optional<std::string> installed = browserRunning(*browserExecutable.value);
        if (!installed)
            return refused(browserName + " runs " + shown(*browserExecutable.value) + ", which is no browser");
        accepted.browser = browser.handle->pid();
        accepted.browserExecutable = *installed;
        accepted.browserFile = browserExecutable.value->file;
        // Kept pinned for the recheck below and as the Verdict's browser process.
        grandparent = std::move(browser.handle);
    }

    // Each parent was pinned while its child still had it; the chain must still stand now that all was read.
    const bool unchanged = parent.handle->isParentOf(peer) && (!grandparent || grandparent->isParentOf(*parent.handle));
    if (!unchanged) return refused("the processes above " + peerName + " changed while they were checked");
    // The stored process is the one that runs the browser: the grandparent in the helper case,
    // otherwise the parent.
    accepted.browserProcess =
        std::make_shared<const ProcessHandle>(std::move(grandparent ? *grandparent : *parent.handle));
    return accepted;
}

bool BridgePeerCheck::isHost(const ProcessHandle::Executable& executable) const {
    // The file at hostPath_ is looked up on each call; when it is missing, no executable counts as
    // the host.
    const std::optional<FileNode> host = FileNode::of(hostPath_);
    // A replaced executable never counts as the host.
    return host && !executable.replaced && executable.file.isSameFile(*host);
}

std::optional<std::string> BridgePeerCheck::browserRunning(const ProcessHandle::Executable& executable) const {
    // Every known browser's candidate paths are tried in turn and the first match wins; a
    // candidate whose file is missing or not root's alone is skipped.
    for (NativeMessagingInstaller::Browser browser : NativeMessagingInstaller::allBrowsers)
        for (const fs::path& path : NativeMessagingInstaller::executables(browser)) {
            const fs::path installed = resolvedIfPresent(path);
            const std::optional<FileNode> file = FileNode::of(installed);
            if (!file || !file->isRootsAlone()) continue;
            if (executable.file.isSameFile(*file)) return installed.string();
            // Replaced by an update while it ran: the file that was there, root's too, gone from every folder. The
            // name means the same here, as the process shares our mount namespace.
            if (executable.replaced && executable.name == installed.string() && executable.file.links == 0 &&
                executable.file.isRootsAlone() && executable.file.device == file->device)
                return installed.string();
        }
    // No candidate of any known browser matched.
    return std::nullopt;
}

}  // namespace drovane
