/*
 * Test helper that runs the git command line inside a temporary folder. The constructor points
 * HOME at a folder inside it. Bare repositories and GitStore objects, each with a per-computer
 * cache folder, are made under it, and pushFromElsewhere fakes a third party's commit through a
 * separate clone. The static helpers inspect a repository with git and answer 0, empty or nullopt
 * when the branch is missing. Every git call here goes through git(), and the constructor must run
 * before any of them so that HOME is already redirected.
 */
#include "GitSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace drovane::test {

namespace fs = std::filesystem;

GitSandbox::GitSandbox() {
    // The folder is created before HOME is overwritten process-wide, so every child process
    // started later inherits a HOME that exists and holds no user configuration.
    fs::create_directories(home());
    ::setenv("HOME", home().c_str(), 1);
}

fs::path GitSandbox::makeBareRepository(const std::string& name) {
    const fs::path path = dir_ / name;
    // With -b main, the unborn branch of the new repository is main, matching the branch the
    // stores are given. A failure is only recorded as a test failure, and the path is returned
    // either way.
    ProgramResult made = git({"init", "-q", "--bare", "-b", "main", path.string()});
    EXPECT_EQ(made.exitStatus, 0) << "git init --bare " << path;
    return path;
}

std::unique_ptr<GitStore> GitSandbox::store(const std::string& url, const std::string& computer,
                                            const std::string& prefix, const std::string& protocols) {
    // Each computer name maps to its own cache folder through cacheRoot, so stores made with
    // different names act as separate machines over one url.
    return std::make_unique<GitStore>(GitConfig(url, "main", prefix), cacheRoot(computer), protocols);
}

ProgramResult GitSandbox::git(const std::vector<std::string>& arguments) {
    // safe.directory=* goes before the caller's arguments, so git's ownership check never refuses
    // a repository.
    std::vector<std::string> command{"git", "-c", "safe.directory=*"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command);
}

void GitSandbox::pushFromElsewhere(const fs::path& repository, const std::function<void(const fs::path&)>& arrange) {
    // The counter is incremented first, so the first clone is elsewhere-1 and each call gets a
    // folder of its own.
    const fs::path tree = dir_ / ("elsewhere-" + std::to_string(++clones_));
    // These overrides switch off hooks, signing, line-ending conversion and attribute files, and
    // supply an identity. The commit then holds exactly the bytes arrange wrote.
    const std::vector<std::string> plain{
        "-c", "core.hooksPath=/dev/null", "-c", "commit.gpgsign=false",
        "-c", "core.autocrlf=false",      "-c", "core.attributesFile=/dev/null",
        "-c", "user.name=Elsewhere",      "-c", "user.email=elsewhere@example.invalid"};
    // The overrides sit between -C and the subcommand. A failing step is only reported, with its
    // subcommand name, and the steps after it still run.
    auto inTree = [&](std::vector<std::string> arguments) {
        std::vector<std::string> command{"-C", tree.string()};
        command.insert(command.end(), plain.begin(), plain.end());
        command.insert(command.end(), arguments.begin(), arguments.end());
        ProgramResult result = git(command);
        EXPECT_EQ(result.exitStatus, 0) << "git " << arguments.front() << " in " << tree;
    };
    fs::create_directories(tree);
    inTree({"init", "-q", "-b", "main"});
    inTree({"remote", "add", "origin", repository.string()});
    // An empty bare repository has no main to fetch, so the new commit becomes a root commit.
    // Otherwise main is reset onto the fetched tip so that the push fast-forwards.
    if (commitCount(repository) > 0) {
        inTree({"fetch", "-q", "origin", "main"});
        inTree({"checkout", "-q", "-B", "main", "FETCH_HEAD"});
    }
    arrange(tree);
    // --force stages files that ignore rules would otherwise skip. If arrange changed nothing, the
    // commit step fails and is reported.
    inTree({"add", "-A", "--force"});
    inTree({"commit", "-q", "-m", "elsewhere"});
    // The explicit refspec pushes to main whatever upstream or push configuration the clone has.
    inTree({"push", "-q", "origin", "HEAD:refs/heads/main"});
}

int GitSandbox::commitCount(const fs::path& repository, const std::string& branch) {
    // rev-parse -q --verify fails quietly for a branch that does not exist, which is reported as
    // 0; -1 is returned only when counting itself fails.
    if (git({"-C", repository.string(), "rev-parse", "-q", "--verify", "refs/heads/" + branch}).exitStatus != 0)
        return 0;
    ProgramResult counted = git({"-C", repository.string(), "rev-list", "--count", "refs/heads/" + branch});
    // atoi stops at the trailing newline, so an output of "3\n" gives 3.
    return counted.exitStatus == 0 ? std::atoi(counted.output.c_str()) : -1;
}

std::vector<std::string> GitSandbox::commitSubjects(const fs::path& repository, const std::string& branch) {
    std::vector<std::string> subjects;
    // Running git log on a missing branch would fail, so an absent or empty branch returns the
    // empty list straight away.
    if (commitCount(repository, branch) == 0) return subjects;
    std::istringstream lines(git({"-C", repository.string(), "log", "--format=%s", "refs/heads/" + branch}).output);
    for (std::string line; std::getline(lines, line);) subjects.push_back(line);
    return subjects;
}

std::vector<std::string> GitSandbox::blobHistory(const fs::path& repository, const std::string& path,
                                                 const std::string& branch) {
    std::vector<std::string> blobs;
    if (commitCount(repository, branch) == 0) return blobs;
    // One line a commit that changed the file: ":<mode> <mode> <old blob> <new blob> <status>\t<path>".
    std::istringstream lines(git({"-C", repository.string(), "log", "--format=", "--raw", "--no-abbrev",
                                  "refs/heads/" + branch, "--", path})
                                 .output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string oldMode, newMode, oldBlob, newBlob;
        // Lines with fewer than four fields are skipped. The fourth field is the blob as that
        // commit left the file.
        if (fields >> oldMode >> newMode >> oldBlob >> newBlob) blobs.push_back(newBlob);
    }
    return blobs;
}

std::optional<std::string> GitSandbox::committedFile(const fs::path& repository, const std::string& path,
                                                     const std::string& branch) {
    // The branch:path form fails when either the branch or the file is missing, which becomes
    // nullopt. Otherwise the raw standard output is the file's content.
    ProgramResult shown = git({"-C", repository.string(), "show", "refs/heads/" + branch + ":" + path});
    if (shown.exitStatus != 0) return std::nullopt;
    return shown.output;
}

}  // namespace drovane::test
