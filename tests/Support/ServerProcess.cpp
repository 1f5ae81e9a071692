/*
 * Spawns a server program with posix_spawn, holding the write end of its standard input and the
 * read end of its standard output, and waits until the program prints its port as its first line.
 * Every failure on the way calls stop() and throws, so a constructed object holds a started server
 * with a port from 1 to 65535. stop() closes both pipe ends, sends SIGTERM and reaps the child,
 * and does nothing when called again.
 */
#include "Support/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace drovane::test {

ServerProcess::ServerProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                             double startSeconds) {
    if (arguments.empty()) throw std::runtime_error("no server program given");
    int inputPipe[2], outputPipe[2];
    if (pipe2(inputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(outputPipe, O_CLOEXEC) != 0) {
        close(inputPipe[0]), close(inputPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    input_ = inputPipe[1];
    output_ = outputPipe[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The child gets the test's whole environment followed by the extra entries; a name given in
    // both appears twice in the array.
    for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    int spawnError = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so the output pipe reaches end of file if the server
    // exits, which the loop below reports at once instead of waiting out the deadline.
    close(inputPipe[0]);
    close(outputPipe[1]);
    if (spawnError != 0) {
        pid_ = -1;
        stop();
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawnError));
    }

    // Read the first line: the port.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(startSeconds);
    while (line.find('\n') == std::string::npos) {
        // The time left is recomputed on every pass, so interrupted polls and partial reads share
        // the one startSeconds deadline; once it has passed, ready is 0 without polling.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd poller{output_, POLLIN, 0};
        int ready = left.count() > 0 ? poll(&poller, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        char buffer[256];
        ssize_t count = ready > 0 ? read(output_, buffer, sizeof buffer) : 0;
        if (count < 0 && errno == EINTR) continue;
        // End of file (the server exited), a read error and a timeout all stop the server; only
        // the timeout adds "in time" to the message.
        if (count <= 0) {
            stop();
            throw std::runtime_error(arguments[0] + " printed no port" + (ready == 0 ? " in time" : ""));
        }
        line.append(buffer, static_cast<size_t>(count));
    }
    try {
        // stoi reads the leading number and ignores what follows, so "8080\n" gives 8080; a line
        // with no number throws, becomes 0 and is rejected below.
        port_ = std::stoi(line);
    } catch (...) {
        port_ = 0;
    }
    if (port_ <= 0 || port_ > 65535) {
        stop();
        throw std::runtime_error(arguments[0] + " printed no port but: " + line);
    }
}

ServerProcess::~ServerProcess() { stop(); }

void ServerProcess::stop() {
    if (input_ >= 0) close(input_), input_ = -1;
    if (output_ >= 0) close(output_), output_ = -1;
    if (pid_ > 0) {
        // waitpid is retried after interrupts, so pid_ is cleared only once the child has been
        // reaped or cannot be waited for.
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

}  // namespace drovane::test
