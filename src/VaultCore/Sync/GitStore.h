#pragma once
// The remote copy of a vault in a branch of any Git repository the system `git` command can reach.
//
// Every object is one file in a local work tree: a shallow clone of the branch kept in a cache folder, shared by all
// stores of the same address and branch. Reads, listings and compare-and-swap writes act on those files; a batch
// brings the tree to the remote tip first, and afterwards commits everything the batch changed as one commit
// "vault: sync" and pushes it without force. When another computer pushed first the push is refused and the batch
// fails with SyncError::conflict("git push"), which the sync engine answers with a new round. ETags are
// GitBlob::sha of the file's bytes.
//
// Batches over one work tree run one at a time, first come first served, across every store object of this process
// and, through a lock file beside the work tree, across processes. A store call made outside a batch is a batch of
// its own (a single put fetches, writes, commits and pushes). While a store object's batch is open, calls on that
// object from any thread work directly in the tree as part of it. The gate is not re-entrant: a batch body must not
// start another batch (nor the probe) over the same work tree.
//
// `git` runs without a shell, with a fixed environment and nine fixed "-c" options, standard input from /dev/null,
// and a watchdog that stops a command (and the ssh it started) after 180 seconds. Whatever the repository's
// attributes and ignore rules or the user's git configuration say, files travel byte for byte and every write of a
// batch is committed; a batch starts from the remote tip, dropping whatever an interrupted batch left behind.
//
// Errors: git failures are SyncError (see map); file-system failures in the cache are VaultError::io, passed on
// unchanged; reads refuse what SafeFile::readRegular refuses.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sync/GitConfig.h"
#include "Sync/RemoteStore.h"
#include "Sync/SyncError.h"

namespace drovane {

class GitStore : public BatchingRemoteStore {
  public:
    // The outcome of one process.
    struct GitResult {
        int32_t status = 0;      // 0 on success; 128 + signal number for a child ended by a signal
        std::string stdoutText;  // decoded as UTF-8, invalid sequences replaced by U+FFFD
        std::string stderrText;
    };

    static constexpr std::chrono::milliseconds runTimeout{180000};
    // The author and committer address of every commit.
    static constexpr const char* committerEmail = "vault@drovane.invalid";
    static constexpr const char* commitMessage = "vault: sync";
    // The transports the application allows.
    static constexpr const char* defaultAllowedProtocols = "ssh:https";

    // Keeps the configuration; touches nothing on disk and runs nothing. Throws SyncError::remote(0, "That
    // repository address is not valid.") when config.isValid() is false. `watchdog` bounds every git command.
    GitStore(GitConfig config, std::filesystem::path cacheRoot, std::string allowedProtocols,
             std::chrono::milliseconds watchdog = runTimeout);
    ~GitStore() override;

    // <support folder>/git-cache, where work trees stay between runs.
    static std::filesystem::path defaultCacheRoot();
    // cacheRoot/<16 lower-case hex digits of SHA-256(url "|" branch)>; the prefix takes no part.
    static std::filesystem::path workTreeFolder(const std::filesystem::path& cacheRoot, const GitConfig& config);

    const GitConfig& config() const { return config_; }
    const std::filesystem::path& dir() const { return dir_; }

    // "Git " followed by the address.
    std::string displayName() const override;
    std::optional<RemoteObject> get(const std::string& path) override;
    // Parent folders are created as needed.
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    // Regular files directly inside prefix, skipping names that begin with ".", folders, symbolic links and files
    // SafeFile refuses; a missing folder lists as empty.
    std::map<std::string, std::string> list(const std::string& prefix) override;
    // Emptied folders stay.
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;
    // The default probe as the body of one batch of its own: a probe that completes commits and pushes nothing.
    ProbeResult probeConditionalWrites() override;

    // The connection check: "ls-remote" of the address, outside the work tree; an empty repository passes.
    void verify();

    // Where locateGit looks, in this order: a git the administrator installed (/usr/local/bin/git), then the
    // distribution's (/usr/bin/git).
    static const std::vector<std::filesystem::path>& gitCandidates();
    // The path of a working git, the first of gitCandidates() that answers, looked up once per process. Throws
    // SyncError::remote(0, "Git is not installed. ...") when none answers "--version".
    static std::string locateGit();
    // The first of `candidates` that is executable and answers "--version" with status 0; nothing cached.
    static std::string locateGitAmong(const std::vector<std::filesystem::path>& candidates);

    // Runs `executable` with exactly PATH (/usr/bin:/bin:/usr/local/bin), HOME and LC_ALL=C plus `environment` (an
    // entry there replaces one of those). Throws SyncError::network with the system's text when the process cannot be
    // started; a command the watchdog stopped returns a non-zero status.
    static GitResult run(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::optional<std::filesystem::path>& cwd,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds timeout = runTimeout);

    // The environment git commands get beyond run()'s own: no prompts, the allowed transports, a non-interactive
    // ssh (`sshCommand` with options added: no questions, a new host's key recorded, a 20-second connect timeout),
    // and SSH_AUTH_SOCK, DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR as far as this process has them (the ssh
    // agent, and a credential helper's way to the desktop's keyring).
    static std::map<std::string, std::string> gitEnvironment(const std::string& allowedProtocols,
                                                             const std::string& sshCommand = "ssh");
    // The ssh command git would run for this user to reach `remoteUrl`, as git finds it: GIT_SSH_COMMAND of this
    // process's environment, else core.sshCommand of the user's git configuration (asked of `git` with the remote's
    // address as the clone's origin, so that a setting included for that address, `includeIf "hasconfig:remote.*.url:
    // ..."`, counts), else "ssh". gitEnvironment adds its options after it, so the person's own (an identity file, a
    // jump host) stay and win where both set one (ssh takes an option's first value). Like git, it is run through
    // the shell: it is the person's own setting.
    static std::string personsSshCommand(const std::string& remoteUrl);
    // The eighteen arguments placed before every git subcommand.
    static const std::vector<std::string>& fixedOptions();

    // Turns git's standard-error text of a failed command into the error the user sees. `pushing`: the command was
    // the push, so a refused update is SyncError::conflict("git push").
    static SyncError map(std::string_view standardError, bool pushing);

  protected:
    void runBatch(const std::function<void()>& body) override;

  private:
    class AsyncGate;
    class BatchHold;
    static std::shared_ptr<AsyncGate> gateFor(const std::filesystem::path& dir);

    GitResult git(const std::vector<std::string>& arguments, bool allowFailure, bool inRepo);
    std::filesystem::path fileOf(const std::string& path) const;
    std::optional<RemoteObject> readFile(const std::string& path) const;
    bool inBatch() const;
    void setInBatch(bool value);
    template <class Work>
    auto inBatchOrOwn(Work&& work);

    void syncDown();
    void ensureRepo();
    bool isUsableRepo();
    void discardLocalChanges();
    void publish();

    GitConfig config_;
    std::filesystem::path dir_;
    std::string allowedProtocols_;
    std::chrono::milliseconds watchdog_;
    mutable std::mutex lock_;
    bool inBatch_ = false;
    std::shared_ptr<AsyncGate> batchLock_;
};

}  // namespace drovane
