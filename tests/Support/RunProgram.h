#pragma once
// Runs a program (found on the PATH, no shell) for a test and collects what it writes to standard output.

#include <string>
#include <vector>

namespace drovane::test {

struct ProgramResult {
    int exitStatus = -1;  // the exit code, or -1 when the program could not start or was killed by a signal
    std::string output;   // standard output
};

ProgramResult runProgram(const std::vector<std::string>& arguments);
// The same with exactly `environment` ("NAME=value" entries) as the program's whole environment.
ProgramResult runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

}  // namespace drovane::test
