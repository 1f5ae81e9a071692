#pragma once
// The processes started as a given program, found by their command line: a process of the same user may read any
// process's command line, while the program and drovane-host make themselves not dumpable, which closes their
// /proc/PID/exe and environ to all but root.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace drovane::test {

// The processes, other than this one, whose command line (its arguments, each ended by a NUL) `matches`.
std::vector<pid_t> processesWhoseCommandLine(const std::function<bool(const std::string&)>& matches);

// The processes, other than this one, whose first argument is `executable` (as it was started, or the same file by
// another absolute path).
std::vector<pid_t> processesStartedAs(const std::filesystem::path& executable);

}  // namespace drovane::test
