#pragma once
// A clone of the repository's scripts for a test of them: the scripts a test names, copied from the sources into a
// folder of the test's with their modes, so that each finds its neighbours as in a person's clone; whatever else it
// calls (the set-up, the build, apt) is a stand-in the test writes.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Support/RunProgram.h"

namespace drovane::test {

class ScriptClone {
  public:
    explicit ScriptClone(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }

    // Copies `relative` ("scripts/setup", say) from the sources to the same place here.
    void copy(const std::filesystem::path& relative) const;
    // Writes `text` at `relative` (its folders made), executable.
    std::filesystem::path writeExecutable(const std::filesystem::path& relative, const std::string& text) const;

  private:
    std::filesystem::path root_;
};

// The repository's file `relative` ("docs/INSTALLING.md", say) as text.
std::string sourceText(const std::filesystem::path& relative);

// Runs `command` with this process's environment changed by `changes` (an empty value removes the variable), and
// returns its exit status and what it wrote to standard output and standard error, in the order written.
ProgramResult runWithOutput(const std::vector<std::string>& command,
                            const std::map<std::string, std::string>& changes = {});

}  // namespace drovane::test
