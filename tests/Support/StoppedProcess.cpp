#include "StoppedProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace drovane::test {

StoppedProcess::StoppedProcess(std::function<int(const Stop& stop)> body) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int status = 70;
        try {
            bool stoppedOnce = false;
            status = body([&] {
                if (!std::exchange(stoppedOnce, true)) ::raise(SIGSTOP);
            });
        } catch (...) {
        }
        ::_exit(status);  // no test framework's or static object's clean-up in the child
    }
    try {
        waitForChange(WUNTRACED);
    } catch (...) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw;
    }
}

StoppedProcess::~StoppedProcess() {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);  // a stopped process dies of it too
    ::waitpid(pid_, nullptr, 0);
}

void StoppedProcess::waitForChange(int options) {
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    if (waited != pid_) throw std::runtime_error("the child could not be waited for");
    stopped_ = WIFSTOPPED(status);
    if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
    reaped_ = !stopped_;  // from then on the id may go to another process
}

int StoppedProcess::resumeAndWait() {
    if (!stopped_) return exitStatus_;
    ::kill(pid_, SIGCONT);
    waitForChange(0);
    return exitStatus_;
}

}  // namespace drovane::test
