/*
 * Spawns a program with posix_spawnp, so it is looked up on the PATH and run with no shell, with
 * its standard output on a pipe; the parent reads that pipe to end of file and then reaps the
 * child. The two runProgram overloads differ only in the environment they hand to run: the test
 * process's own, or a null-terminated array built from the given entries.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace drovane::test {

namespace {

ProgramResult run(const std::vector<std::string>& arguments, char* const* envp) {
    ProgramResult result;
    // An empty argument list leaves the default result: exit status -1 and no output.
    if (arguments.empty()) return result;
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of other programs; the dup2 file action still gives the child
    // standard output, since the copy dup2 makes does not carry that flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading, or read would never see end of file while
    // the parent itself held the pipe open.
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        return result;
    }

    char buffer[4096];
    for (;;) {
        // Reading goes on until end of file, retrying reads a signal interrupted; any other error
        // ends the output there.
        ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0)
            result.output.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves exitStatus at -1.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments) { return run(arguments, environ); }

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    return run(arguments, envp.data());
}

}  // namespace drovane::test
