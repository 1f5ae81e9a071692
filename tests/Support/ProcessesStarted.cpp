/*
 * Walks /proc for processes other than this one and tests each one's command line, either with a
 * caller's predicate or by matching its first argument to an executable path.
 */
#include "Support/ProcessesStarted.h"

#include <unistd.h>

#include "Support/FileContents.h"

namespace drovane::test {

namespace fs = std::filesystem;

std::vector<pid_t> processesWhoseCommandLine(const std::function<bool(const std::string&)>& matches) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only numeric entries are processes; entries such as self are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid()) continue;
        // A process may end while it is looked at: reading its command line then fails, and it is gone anyway.
        try {
            if (matches(readText(entry.path() / "cmdline"))) found.push_back(pid);
        } catch (const std::exception&) {
        }
    }
    return found;
}

std::vector<pid_t> processesStartedAs(const fs::path& executable) {
    std::error_code error;
    const fs::path wanted = fs::weakly_canonical(executable, error);
    return processesWhoseCommandLine([&](const std::string& arguments) {
        // The first argument ends at the first NUL. An empty command line gives an empty path,
        // which the check below never matches.
        const fs::path first = arguments.substr(0, arguments.find('\0'));
        std::error_code ignored;
        // A relative first argument matches only literally, since resolving it would need that
        // process's working folder.
        return !first.empty() &&
               (first == executable || (first.is_absolute() && fs::weakly_canonical(first, ignored) == wanted));
    });
}

}  // namespace drovane::test
