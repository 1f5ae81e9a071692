#pragma once
// The threads of a process by the names the system's tools show (top -H, /proc/<pid>/task/<tid>/comm), for tests
// that check a piece of the program's work has ended with its thread.

#include <QtGlobal>
#include <string>

namespace drovane::test {

// How many threads of the process `processID` (0: this one) are named `name`.
int threadsNamed(const std::string& name, qint64 processID = 0);

}  // namespace drovane::test
