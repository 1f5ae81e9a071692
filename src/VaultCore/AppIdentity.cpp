/*
 * Derives the per-user folders from the environment afresh on each call. homeDirectory falls back
 * from HOME to the password database, baseDirectory applies the XDG rule on top of it, and the
 * public paths add fixed names to the data, config or cache base. ensureDirectory walks a path
 * from its root, creating each missing folder and checking each existing one.
 */
#include "AppIdentity.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VaultError.h"

namespace drovane::AppIdentity {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fatal(const char* message) {
    std::fprintf(stderr, "drovane: fatal: %s\n", message);
    std::abort();
}

}  // namespace

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    // A service manager may start us without HOME; the password database still knows the folder.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // Both a zero return and a found entry with a non-empty folder are needed: getpwuid_r returns
    // 0 with found left null when the user has no entry.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return fs::path(found->pw_dir);
    fatal("no home folder for the user: set HOME or XDG_DATA_HOME");
}

namespace {

// The XDG rule: the variable when it holds an absolute path, else the fallback under the home folder.
fs::path baseDirectory(const char* variable, const char* homeRelative) {
    // Only a value starting with '/' counts, so XDG_DATA_HOME=data gives ~/.local/share.
    if (const char* value = std::getenv(variable); value && *value == '/') return fs::path(value);
    return homeDirectory() / homeRelative;
}

}  // namespace

fs::path userDataHome() { return baseDirectory("XDG_DATA_HOME", ".local/share"); }

fs::path supportDirectory() { return userDataHome() / std::string(name); }

fs::path defaultVaultURL() { return supportDirectory() / "default.vault"; }

fs::path workspacesURL() { return supportDirectory() / "workspaces"; }

fs::path bridgeSocketURL() { return supportDirectory() / "bridge.sock"; }

fs::path instanceLockURL() { return supportDirectory() / "instance.lock"; }

fs::path userConfigHome() { return baseDirectory("XDG_CONFIG_HOME", ".config"); }

fs::path configDirectory() { return userConfigHome() / std::string(bundleID); }

fs::path cachesDirectory() { return baseDirectory("XDG_CACHE_HOME", ".cache") / std::string(bundleID); }

void ensureDirectory(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& component : folder) {
        partial /= component;
        // The root and empty parts are passed over, so for /a/b mkdir is tried on /a and then on
        // /a/b.
        if (component.empty() || component == "/") continue;
        // EEXIST alone does not mean success. stat, which follows links, then decides whether what
        // is there is a folder; an existing folder's mode is left as it is.
        if (::mkdir(partial.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) throw VaultError::ioFromErrno("create folder " + partial.string());
        struct stat st {};
        if (::stat(partial.c_str(), &st) != 0) throw VaultError::ioFromErrno("stat " + partial.string());
        if (!S_ISDIR(st.st_mode)) throw VaultError::io("create folder " + partial.string() + ": not a folder");
    }
}

}  // namespace drovane::AppIdentity
