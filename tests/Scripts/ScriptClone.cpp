/*
 * Builds a test's copy of the repository's scripts and runs commands against it: copy and
 * writeExecutable place files under root_, making their folders first, sourceText reads files from
 * the sources, and runWithOutput runs a command with a changed environment and its two output
 * streams merged.
 */
#include "ScriptClone.h"

#include "Support/FileContents.h"

extern char** environ;

namespace drovane::test {

namespace fs = std::filesystem;

namespace {

const fs::path& sources() {
    // The parent of DROVANE_TEST_SOURCE_DIR, worked out once on first use.
    static const fs::path folder = fs::path(DROVANE_TEST_SOURCE_DIR).parent_path();
    return folder;
}

}  // namespace

void ScriptClone::copy(const fs::path& relative) const {
    fs::create_directories((root_ / relative).parent_path());
    fs::copy_file(sources() / relative, root_ / relative, fs::copy_options::overwrite_existing);
}

fs::path ScriptClone::writeExecutable(const fs::path& relative, const std::string& text) const {
    const fs::path file = root_ / relative;
    fs::create_directories(file.parent_path());
    writeBytes(file, asBytes(text));
    // Mode 0755, rwxr-xr-x.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return file;
}

std::string sourceText(const fs::path& relative) { return readText(sources() / relative); }

ProgramResult runWithOutput(const std::vector<std::string>& command,
                            const std::map<std::string, std::string>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        // Any variable named in changes is dropped whatever its value, so an empty value removes
        // it and another replaces it without a duplicate.
        if (!changes.contains(variable.substr(0, variable.find('=')))) environment.push_back(variable);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) environment.push_back(name + "=" + value);
    // The command's first word becomes "$0"; exec keeps the command's own exit status, and 2>&1
    // keeps both streams in the order written.
    std::vector<std::string> arguments = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return runProgram(arguments, environment);
}

}  // namespace drovane::test
