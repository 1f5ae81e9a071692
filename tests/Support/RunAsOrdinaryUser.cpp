/*
 * Reruns the current test in a child copy of this test program, started through the ordinary
 * user's launcher with a fresh home and XDG folders handed to that user, and turns the child's
 * output into a failure, a skip or a pass here. Pictures the child saved are copied into the
 * build's renderings folder. installThisBuild either installs the build with CMake or, in a child
 * that root started with a build already installed, copies that build, so the child never needs to
 * write to the build folder.
 */
#include "Support/RunAsOrdinaryUser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Support/OrdinaryUser.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"

// The POSIX environment array, which this file walks to copy the variables to pass on.
extern char** environ;

namespace drovane::test {

namespace fs = std::filesystem;

namespace {

// Names this build as root installed it, for the test's copy that runs as the ordinary user.
constexpr const char* installedByRoot = "DROVANE_TEST_INSTALLED_BUILD";

}  // namespace

void runThisTestAsOrdinaryUser(const std::map<std::string, std::string>& environment) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The full test name, used to pick this one test in the child and to find its result line.
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const TempDir place;
    const fs::path home = place / "home";
    const std::map<std::string, fs::path> folders = {
        {"HOME", home},
        {"TMPDIR", home / "tmp"},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_DATA_HOME", home / ".local" / "share"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_RUNTIME_DIR", home / "runtime"},
        {"DROVANE_TEST_RENDERINGS", home / "renderings"},  // the build folder's renderings are root's
    };
    for (const auto& [name, folder] : folders) fs::create_directories(folder);
    ::chmod(folders.at("XDG_RUNTIME_DIR").c_str(), 0700);
    // Handed over before the run, so the child can write to its home and the folders below it.
    OrdinaryUser::give(home, place.path());

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        // Variables that the run sets itself are dropped here, so each one appears once in the
        // child's environment.
        if (!folders.contains(name) && !environment.contains(name)) variables.push_back(variable);
    }
    for (const auto& [name, folder] : folders) variables.push_back(name + "=" + folder.string());
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    // The test program, the build's programs and the scripts it runs lie in the build and the sources, which a clone
    // in root's home keeps from the user: the way to them is opened for the run.
    const fs::path sources = fs::path(DROVANE_TEST_SOURCE_DIR).parent_path();
    std::vector<std::string> command = {(sources / "tests" / "open-to-ordinary-user").string(), DROVANE_BINARY_DIR,
                                        sources.string(), "--"};
    for (const std::string& word : OrdinaryUser::launcher()) command.push_back(word);
    // /proc/self/exe reruns this very binary, and plain output keeps the result markers free of
    // colour codes for the searches below.
    command.insert(command.end(),
                   {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name, "--gtest_color=no"});

    const ProgramResult run = runProgram(command, variables);
    // The pictures it kept go where every test keeps them.
    const fs::path renderings = fs::path(DROVANE_BINARY_DIR) / "renderings";
    fs::create_directories(renderings);
    for (const auto& picture : fs::directory_iterator(folders.at("DROVANE_TEST_RENDERINGS")))
        fs::copy_file(picture.path(), renderings / picture.path().filename(), fs::copy_options::overwrite_existing);
    const std::string who = "as user " + std::to_string(OrdinaryUser::id()) + ":\n";
    // A zero exit alone does not show the test ran, so a skip marker and the test's own OK line
    // are looked for in turn.
    if (run.exitStatus != 0) {
        ADD_FAILURE() << who << run.output;
    } else if (run.output.find("[  SKIPPED ]") != std::string::npos) {
        GTEST_SKIP() << who << run.output;
    } else if (run.output.find("[       OK ] " + name) == std::string::npos) {
        ADD_FAILURE() << who << "the test did not run\n" << run.output;
    }
}

void runThisTestAsOrdinaryUserWithThisBuild() {
    const TempDir place;
    const fs::path made = place / "installed by root";
    // Installed once as root, then handed to the ordinary user, whose run finds it through the
    // variable passed below.
    const testing::AssertionResult installed = installThisBuild(made);
    if (!installed) {
        ADD_FAILURE() << installed.message();
        return;
    }
    OrdinaryUser::give(made, place.path());
    runThisTestAsOrdinaryUser({{installedByRoot, made.string()}});
}

testing::AssertionResult installThisBuild(const fs::path& prefix) {
    // In the child this variable is set, so the build root installed is copied rather than
    // installed again.
    if (const char* made = std::getenv(installedByRoot)) {
        std::error_code error;
        fs::create_directories(prefix.parent_path(), error);
        fs::copy(made, prefix, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        // Only the copy's error is reported; a failure to create the parent folder shows up as a
        // failed copy.
        if (error) return testing::AssertionFailure() << "copying " << made << ": " << error.message();
        return testing::AssertionSuccess();
    }
    const ProgramResult install =
        runProgram({DROVANE_CMAKE_COMMAND, "--install", DROVANE_BINARY_DIR, "--prefix", prefix.string(), "--strip"});
    if (install.exitStatus != 0) return testing::AssertionFailure() << install.output;
    return testing::AssertionSuccess();
}

}  // namespace drovane::test
