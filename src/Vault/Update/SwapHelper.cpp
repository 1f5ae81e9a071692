#include "Update/SwapHelper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/InstanceLock.h"
#include "Update/UpdateError.h"
#include "VaultError.h"

extern char** environ;

namespace drovane {

namespace fs = std::filesystem;

namespace {

// Arguments: the instance lock, the installed folder, the staged folder, the seconds to wait for the lock.
constexpr const char* script = R"sh(
lock=$1 old=$2 new=$3 wait=$4
backup="$old.previous-$$"
if [ ! -w "$lock" ]; then rm -rf -- "$new"; exit 1; fi
exec 9>>"$lock"
if ! flock -x -w "$wait" 9; then rm -rf -- "$new"; exit 1; fi
swapped=
if mv -T -- "$old" "$backup"; then
    if mv -T -- "$new" "$old"; then swapped=1; else mv -T -- "$backup" "$old"; fi
fi
rm -rf -- "$new"
exec 9>&-
"$old/bin/drovane" </dev/null >/dev/null 2>&1 &
program=$!
[ -n "$swapped" ] || exit 0
lockID=$(stat -L -c '%Hd %Ld %i' -- "$lock" | { read -r major minor inode; printf '%02x:%02x:%s' "$major" "$minor" "$inode"; })
probes=0
while ! grep -q " $lockID " /proc/locks 2>/dev/null; do
    if ! kill -0 "$program" 2>/dev/null; then
        if mv -T -- "$old" "$new"; then
            if mv -T -- "$backup" "$old"; then
                rm -rf -- "$new"
                "$old/bin/drovane" </dev/null >/dev/null 2>&1 &
            else
                mv -T -- "$new" "$old"
            fi
        fi
        exit 1
    fi
    probes=$((probes + 1))
    [ "$probes" -le 150 ] || break
    sleep 0.2
done
rm -rf -- "$backup"
)sh";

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

}  // namespace

SwapHelper SwapHelper::launch(const fs::path& instanceLock, const InstallLayout& installation, const fs::path& staged,
                              double quitWaitSeconds) {
    // Taking the lock here would mean nobody holds it: the helper would swap the folder under a running program.
    if (InstanceLock::tryAcquire(instanceLock))
        throw UpdateError::installFailed("Drovane is running without its instance lock, so it cannot install updates.");

    SpawnSettings settings;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A session of its own (it outlives us and no terminal signal reaches it), default signal handling, no
    // descriptor of ours but /dev/null on the standard ones.
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&settings.attributes, &none);
    posix_spawnattr_setsigdefault(&settings.attributes, &all);
    posix_spawn_file_actions_addopen(&settings.files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&settings.files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&settings.files, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&settings.files, 3);

    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", quitWaitSeconds);
    std::vector<std::string> arguments = {
        "sh",   "-c", script, "drovane-swap", instanceLock.string(), installation.folder().string(), staged.string(),
        seconds};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, "/bin/sh", &settings.files, &settings.attributes, argv.data(), environ);
    if (error != 0) throw VaultError::ioFromErrno("posix_spawn", error);
    return SwapHelper(pid, staged);
}

void SwapHelper::cancel() {
    // Not yet reaped, so neither the id nor the group (a session of its own) can belong to anyone else.
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    fs::remove_all(staged_, ignored);
}

}  // namespace drovane
