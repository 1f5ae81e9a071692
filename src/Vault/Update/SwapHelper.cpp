#include "Update/SwapHelper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/InstanceLock.h"
#include "Update/FolderRemoval.h"
#include "Update/UpdateError.h"
#include "VaultError.h"

extern char** environ;

namespace drovane {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto confirmationProbe = 200ms;
constexpr int confirmationProbes = 150;  // 30 s

struct SpawnSettings {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t files;
    SpawnSettings() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&files);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
};

// Starts `program` with `arguments` (argv[0] first), /dev/null on the standard descriptors and no other descriptor
// of ours; `ownSession` puts it in a session of its own with default signal handling. Answers its id, or -1.
pid_t spawn(const fs::path& program, std::vector<std::string> arguments, bool ownSession) {
    SpawnSettings settings;
    if (ownSession) {
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setflags(&settings.attributes,
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setsigmask(&settings.attributes, &none);
        posix_spawnattr_setsigdefault(&settings.attributes, &all);
    }
    posix_spawn_file_actions_addopen(&settings.files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&settings.files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&settings.files, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&settings.files, 3);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &settings.files, &settings.attributes, argv.data(), environ);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

// Whatever the depth of the tree (a hostile archive may have made it deep).
void removeQuietly(const fs::path& folder) {
    FolderRemoval::removeAll(folder);
}

bool exchange(const fs::path& first, const fs::path& second) {
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

// Takes the lock on `fd`, waiting at most `seconds`.
bool lockWithin(int fd, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// How /proc/locks names the file: "<major>:<minor>:<inode>", the device numbers in two-digit hexadecimal.
std::string lockFileID(const fs::path& lock) {
    struct stat st {};
    if (::stat(lock.c_str(), &st) != 0) return {};
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return id;
}

bool someoneHolds(const std::string& lockID) {
    std::ifstream locks("/proc/locks");
    const std::string text{std::istreambuf_iterator<char>(locks), std::istreambuf_iterator<char>()};
    return text.find(" " + lockID + " ") != std::string::npos;
}

bool hasEnded(pid_t pid) {
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return result == pid || result < 0;
}

pid_t startProgram(const fs::path& installed) {
    const fs::path program = installed / "bin" / "drovane";
    return spawn(program, {program.string()}, false);
}

int runHelper(const fs::path& lock, const fs::path& installed, const fs::path& staged, double waitSeconds) {
    // 1. Wait for the program to quit.
    const int fd = ::open(lock.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || !lockWithin(fd, waitSeconds)) {
        removeQuietly(staged);
        return 1;
    }
    // 2. One step: the installed folder's name holds either version, whole, at every moment.
    const bool swapped = exchange(staged, installed);
    if (!swapped) removeQuietly(staged);
    ::close(fd);
    const pid_t program = startProgram(installed);
    if (!swapped) return 0;

    // 3. Keep the previous version until the new one holds the lock.
    const std::string lockID = lockFileID(lock);
    for (int probe = 0; probe < confirmationProbes && !someoneHolds(lockID); ++probe) {
        if (program < 0 || hasEnded(program)) {
            if (exchange(staged, installed)) {
                removeQuietly(staged);
                startProgram(installed);
            }
            return 1;
        }
        std::this_thread::sleep_for(confirmationProbe);
    }
    removeQuietly(staged);
    return 0;
}

}  // namespace

SwapHelper SwapHelper::launch(const fs::path& instanceLock, const InstallLayout& installation, const fs::path& staged,
                              double quitWaitSeconds) {
    // Taking the lock here would mean nobody holds it: the helper would swap the folder under a running program.
    if (InstanceLock::tryAcquire(instanceLock))
        throw UpdateError::installFailed("Drovane is running without its instance lock, so it cannot install updates.");

    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", quitWaitSeconds);
    // This program again (its file, even should it be replaced meanwhile), as the helper.
    const pid_t pid =
        spawn("/proc/self/exe",
              {programName, instanceLock.string(), installation.folder().string(), staged.string(), seconds}, true);
    if (pid < 0) throw VaultError::ioFromErrno("posix_spawn");
    return SwapHelper(pid, staged);
}

std::optional<int> SwapHelper::runIfAsked(int argc, char** argv) {
    if (argc < 1 || std::strcmp(argv[0], programName) != 0) return std::nullopt;
    if (argc != 5) return 2;
    char* end = nullptr;
    const double seconds = std::strtod(argv[4], &end);
    if (end == argv[4] || *end != '\0') return 2;
    return runHelper(argv[1], argv[2], argv[3], seconds);
}

void SwapHelper::removeLeftovers(const InstallLayout& installation) noexcept {
    try {
        const std::string previous = installation.folder().filename().string() + ".previous-";
        std::vector<fs::path> leftovers;
        std::error_code error;
        for (fs::directory_iterator entry(installation.folder().parent_path(), error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            const bool staged = name.starts_with(".Drovane-update-");
            const bool earlierHelpers = name.starts_with(previous) && name.size() > previous.size() &&
                                        name.find_first_not_of("0123456789", previous.size()) == std::string::npos;
            if (staged || earlierHelpers) leftovers.push_back(entry->path());
        }
        for (const fs::path& leftover : leftovers) removeQuietly(leftover);
    } catch (...) {
        // Nothing depends on it: what stays is cleared at the next start.
    }
}

void SwapHelper::cancel() {
    // Not yet reaped, so neither the id nor the group (a session of its own) can belong to anyone else.
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    removeQuietly(staged_);
}

}  // namespace drovane
