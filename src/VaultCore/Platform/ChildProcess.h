#pragma once
// Runs one external program to its end and collects what it wrote: no shell, an exact environment, standard input
// from /dev/null, standard output and standard error drained together (so a chatty child never stalls on a full
// pipe), and a watchdog.
//
// The child leads a process group of its own. It is signalled through a pidfd and its group only while it is still
// unreaped, so a signal can never reach a process that merely inherited a reused id; signalling the group also
// ends helpers it started (ssh under git) that would otherwise keep the pipes open.
//
// Thread-safe; every call owns its process, pipes and buffers. Never changes the calling process's signal state.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"

namespace drovane::ChildProcess {

struct Request {
    std::filesystem::path executable;                       // a file path; never looked up on a PATH
    std::vector<std::string> arguments;                     // argv[1...], each passed as one argument
    std::optional<std::filesystem::path> workingDirectory;  // nullopt: inherit ours
    std::vector<std::string> environment;                   // "NAME=value" entries: exactly what the child sees
    // After this long the child and its group get SIGTERM, and SIGKILL if they are still there a little later.
    std::chrono::milliseconds timeout{std::chrono::seconds(180)};
};

struct Result {
    int status = 0;  // the exit code, or 128 + the number of the signal that ended the child
    Bytes standardOutput;
    Bytes standardError;
    bool timedOut = false;  // the watchdog fired
};

// Starts the child, waits for it and returns what it did. Throws std::system_error (with the errno of the failing
// step) only when the child cannot be started; once started, every outcome is a Result.
Result run(const Request& request);

}  // namespace drovane::ChildProcess
