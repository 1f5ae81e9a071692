/*
 * Counts a process's threads by reading each task's comm file under /proc; process 0 means the
 * caller, through /proc/self.
 */
#include "ThreadNames.h"

#include <filesystem>
#include <fstream>

namespace drovane::test {

int threadsNamed(const std::string& name, qint64 processID) {
    const std::filesystem::path tasks =
        std::filesystem::path("/proc") / (processID == 0 ? std::string("self") : std::to_string(processID)) / "task";
    int found = 0;
    std::error_code error;
    // A missing process sets error and yields no entries, so the count is 0.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) ++found;
    }
    return found;
}

}  // namespace drovane::test
