/*
 * Starts a program with posix_spawn and keeps it until the object goes. The constructor builds the
 * child's environment from this process's, with each variable named in the options replaced or
 * added, and sends its standard input and output either to pipes whose other ends this object
 * keeps or to /dev/null. running() and wait() share reaped_ and status_: whichever reaps the child
 * first stores its status, and later calls return it without calling waitpid again. The destructor
 * closes the pipe ends, sends SIGTERM, polls running() for up to two seconds, then sends SIGKILL
 * and waits.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace drovane::bench {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        std::string name(variable.substr(0, variable.find('=')));
        // A name set in the options is skipped here and appended below, so it appears once in the
        // child's environment; with HOME in the options, the inherited HOME is dropped.
        if (!options.environment.count(name)) envStrings.emplace_back(variable);
    }
    for (const auto& [name, value] : options.environment) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (auto& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = argv;
    for (auto& argument : argStrings) args.push_back(argument.data());
    args.push_back(nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipes) {
        // Close-on-exec keeps the original pipe descriptors out of the program; it gets the pipes
        // only as descriptors 0 and 1 through dup2, which clears that flag on the copies.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (options.quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    // posix_spawn returns an error number instead of setting errno, which is why status goes to
    // strerror below. The path is used as given, with no PATH search.
    int status = ::posix_spawn(&pid_, argStrings[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here so that output_ reads end of file once the child exits and
    // the child sees end of input once input_ closes.
    if (options.pipes) {
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    if (status != 0) {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        throw std::runtime_error("cannot start " + argStrings[0] + ": " + std::strerror(status));
    }
}

namespace {

int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

void ChildProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

bool ChildProcess::running() {
    if (reaped_) return false;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs; only a return of pid_ means it
    // was reaped.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = exitStatus(status);
    }
    return !reaped_;
}

int ChildProcess::wait() {
    if (!reaped_) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        status_ = exitStatus(status);
    }
    return status_;
}

ChildProcess::~ChildProcess() {
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    // running() reaps a child that has already ended, so an ended child gets no signal.
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Polls every 10 ms, so a child that exits on SIGTERM is reaped within about 10 ms of exiting.
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (running()) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

}  // namespace drovane::bench
