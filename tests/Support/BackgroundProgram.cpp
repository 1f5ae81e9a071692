/*
 * Forks a child tied to the parent's life, with its output appended to the log, no input and a
 * process group of its own, then execs the program; running() and stop() reap it and clear pid_,
 * so later calls do nothing.
 */
#include "Support/BackgroundProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace drovane::test {

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    if (arguments.empty()) throw std::runtime_error("no program given");
    std::vector<char*> argv;
    // The pointers point into `arguments`, which the child's copy of memory keeps valid until
    // execvp.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string logPath = log.string();
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed for " + arguments.front());
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
        // If the parent died before prctl took hold, no death signal will ever come, so the child
        // ends at once.
        if (::getppid() != parent) ::_exit(127);
        int output = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (output >= 0) {
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
        }
        int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
        ::setpgid(0, 0);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    pid_ = pid;
}

BackgroundProgram::~BackgroundProgram() { stop(); }

bool BackgroundProgram::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    // Zero means still alive; an interrupted wait counts as alive, and any other result as ended.
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) return true;
    pid_ = -1;
    return false;
}

void BackgroundProgram::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace drovane::test
