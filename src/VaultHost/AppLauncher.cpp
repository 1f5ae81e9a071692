#include "AppLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace drovane {

namespace {

constexpr const char* applicationExecutableName = "drovane";

// Runs in the forked grandchild, so only async-signal-safe calls until exec.
[[noreturn]] void execDetached(const char* path, int descriptorLimit) {
    int null = ::open("/dev/null", O_RDWR);
    if (null < 0) ::_exit(127);
    for (int fd = 0; fd <= 2; ++fd)
        if (::dup2(null, fd) < 0) ::_exit(127);
    // Anything else we hold (the browser's pipes among them) would otherwise stay open for the application's life.
    if (::close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd < descriptorLimit; ++fd) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);  // the host ignores it; an ignored disposition survives exec
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    ::execv(path, argv);
    ::_exit(127);
}

}  // namespace

void launchApp() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    const std::string sibling = (self.parent_path() / applicationExecutableName).string();
    struct stat st {};
    if (::stat(sibling.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(sibling.c_str(), X_OK) != 0) return;

    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int descriptorLimit = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;

    // Fork twice so the application is nobody's child here: it is never left a zombie of the host and outlives it,
    // and its own session keeps it out of reach of signals sent to the browser's process group.
    const pid_t intermediate = ::fork();
    if (intermediate < 0) return;
    if (intermediate == 0) {
        ::setsid();
        const pid_t app = ::fork();
        if (app == 0) execDetached(sibling.c_str(), descriptorLimit);
        ::_exit(app < 0 ? 1 : 0);
    }
    while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace drovane
