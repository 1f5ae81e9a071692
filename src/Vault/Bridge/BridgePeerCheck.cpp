#include "Bridge/BridgePeerCheck.h"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "Bridge/ProcessHandle.h"
#include "Browser/UnixSocket.h"
#include "Platform/InstallLayout.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// A program whose file was replaced while it ran (a browser updated by the package manager, our own update) is
// named with this suffix. Its file lay at the named path, which only those who may write there could have put.
constexpr std::string_view replacedSuffix = " (deleted)";

std::optional<std::string> executableOf(pid_t pid) {
    auto path = UnixSocket::executablePath(pid);
    if (path && path->ends_with(replacedSuffix)) path->resize(path->size() - replacedSuffix.size());
    return path;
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

}  // namespace

const std::vector<fs::path>& BridgePeerCheck::browserExecutables() {
    static const std::vector<fs::path> paths{
        "/usr/lib/chromium/chromium",        // Chromium (Debian)
        "/opt/google/chrome/chrome",         // Google Chrome
        "/usr/lib/firefox-esr/firefox-esr",  // Firefox ESR (Debian)
        "/usr/lib/firefox/firefox",          // Firefox (Mozilla's package)
    };
    return paths;
}

BridgePeerCheck BridgePeerCheck::forThisProgram() { return BridgePeerCheck(InstallLayout::hostExecutable()); }

BridgePeerCheck::BridgePeerCheck(const fs::path& hostPath) : hostPath_(resolvedIfPresent(hostPath)) {}

bool BridgePeerCheck::accepts(int socketFD) const {
    auto host = ProcessHandle::ofSocketPeer(socketFD);
    if (!host) return false;
    auto hostExecutable = executableOf(host->pid());
    if (!hostExecutable || *hostExecutable != hostPath_.string()) return false;

    auto parentID = UnixSocket::parentPID(host->pid());
    if (!parentID || *parentID < 2) return false;
    auto parent = ProcessHandle::open(*parentID);
    if (!parent) return false;
    auto parentExecutable = executableOf(parent->pid());
    if (!parentExecutable || !isBrowser(*parentExecutable)) return false;

    // Had the parent exited before its pidfd was opened, the host would have a new parent by now.
    return host->isRunning() && UnixSocket::parentPID(host->pid()) == parentID && parent->isRunning();
}

bool BridgePeerCheck::isBrowser(const std::string& executable) const {
    for (const fs::path& browser : browserExecutables()) {
        const fs::path file = resolvedIfPresent(browser);
        if (executable == file.string() && ownedByRootAlone(file)) return true;
    }
    return false;
}

}  // namespace drovane
