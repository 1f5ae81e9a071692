#pragma once
// A fresh folder for one Git test: HOME points into it (so no git configuration of the machine's user takes part),
// bare repositories are made in it, and each "computer" is a Git store with a cache folder of its own in it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Sync/GitStore.h"

namespace drovane::test {

class GitSandbox {
  public:
    GitSandbox();

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path home() const { return dir_ / "home"; }

    // `git init --bare -b main` of a new repository named `name`.
    std::filesystem::path makeBareRepository(const std::string& name = "vault.git");
    static std::string fileURL(const std::filesystem::path& path) { return "file://" + path.string(); }

    // A store of the computer named `computer` (its own cache folder) over the repository at `url`.
    std::unique_ptr<GitStore> store(const std::string& url, const std::string& computer = "this",
                                    const std::string& prefix = "", const std::string& protocols = "file");
    std::filesystem::path cacheRoot(const std::string& computer) const { return dir_ / ("cache-" + computer); }

    // `git <arguments>` as a person would run it here; any repository is trusted whoever owns it.
    static ProgramResult git(const std::vector<std::string>& arguments);
    // Another person's commit on the repository's "main": a fresh clone, `arrange` changes its work tree, and
    // everything is committed byte for byte and pushed, whatever git configuration HOME holds.
    void pushFromElsewhere(const std::filesystem::path& repository,
                           const std::function<void(const std::filesystem::path& tree)>& arrange);
    // The number of commits on the branch of a repository; 0 when the branch does not exist.
    static int commitCount(const std::filesystem::path& repository, const std::string& branch = "main");
    // The subjects of the branch's commits, newest first.
    static std::vector<std::string> commitSubjects(const std::filesystem::path& repository,
                                                   const std::string& branch = "main");
    // The Git blob identifiers of every version of the file at `path` the branch's commits hold, newest first.
    static std::vector<std::string> blobHistory(const std::filesystem::path& repository, const std::string& path,
                                                const std::string& branch = "main");
    // The content of a file in the branch's tip; nullopt when it is not there.
    static std::optional<std::string> committedFile(const std::filesystem::path& repository, const std::string& path,
                                                    const std::string& branch = "main");

  private:
    TempDir dir_;
    int clones_ = 0;
};

}  // namespace drovane::test
