#include "Sync/GitStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "AppIdentity.h"
#include "Crypto/Hash.h"
#include "Platform/ChildProcess.h"
#include "Store/AtomicFile.h"
#include "Store/SafeFile.h"
#include "Sync/BlobFolder.h"
#include "Sync/GitBlob.h"
#include "Sync/LockFile.h"
#include "Unicode.h"
#include "VaultError.h"

namespace drovane {

namespace fs = std::filesystem;

// First come, first served: each caller takes a ticket and waits until it is served.
class GitStore::AsyncGate {
  public:
    void enter() {
        std::unique_lock<std::mutex> guard(lock_);
        const uint64_t ticket = nextTicket_++;
        turn_.wait(guard, [&] { return serving_ == ticket; });
    }
    void leave() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++serving_;
        }
        turn_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable turn_;
    uint64_t nextTicket_ = 0;
    uint64_t serving_ = 0;
};

namespace {

const char* const invalidAddressText = "That repository address is not valid.";
const char* const notInstalledText = "Git is not installed. Install git with your package manager, then try again.";
const char* const signInText =
    "Git could not sign in. Add your SSH key to the agent (ssh-add) or use a deploy key without a passphrase.";
const char* const hostKeyText =
    "The server's SSH host key changed or is unknown. Check it with ssh in a terminal first.";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        if (contains(text, part)) return true;
    return false;
}

// The last non-empty line of the trimmed text, as received; empty when there is none.
std::string lastLine(std::string_view text) {
    const std::string trimmed = Unicode::trimmed(text);
    std::string last;
    size_t start = 0;
    while (start <= trimmed.size()) {
        size_t end = trimmed.find('\n', start);
        if (end == std::string::npos) end = trimmed.size();
        if (end > start) last = trimmed.substr(start, end - start);
        start = end + 1;
    }
    return last;
}

// Over HTTP git words a missing repository as "repository '<address>' not found".
bool namesMissingRepository(std::string_view lower) {
    size_t quoted = lower.find("repository '");
    return quoted != std::string_view::npos && lower.find("' not found", quoted) != std::string_view::npos;
}

std::string decodedText(const Bytes& bytes) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (Unicode::isValid(raw)) return std::string(raw);
    return Unicode::utf8(Unicode::codePoints(raw));
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string firstLineTrimmed(const std::string& text) { return Unicode::trimmed(text.substr(0, text.find('\n'))); }

bool entryExists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Every path is stored and checked out byte for byte, whatever a ".gitattributes" in the repository or the user's
// own attributes ask for (line-ending conversion, filters, keyword expansion, re-encoding): otherwise one computer
// reads another's file with changed bytes and a changed ETag. This file outranks both.
constexpr std::string_view bytesAsTheyAre = "* -text -eol -ident -filter -working-tree-encoding\n";

// Lock files that a git command killed mid-way (power loss, a killed process) leaves behind; git then refuses to
// run in the repository until someone removes them. Only called while this process holds the work tree's batch.
void removeStaleGitLocks(const fs::path& gitDir) {
    auto removeIfLock = [](const fs::directory_entry& entry) {
        std::error_code ignored;
        if (entry.path().extension() == ".lock" && !entry.is_symlink(ignored) && entry.is_regular_file(ignored))
            fs::remove(entry.path(), ignored);
    };
    std::error_code error;
    // index.lock, HEAD.lock, shallow.lock, config.lock, packed-refs.lock ...
    for (fs::directory_iterator it(gitDir, error), end; !error && it != end; it.increment(error)) removeIfLock(*it);
    error.clear();
    // ... and the branch's own, refs/heads/<branch>.lock.
    for (fs::recursive_directory_iterator it(gitDir / "refs", error), end; !error && it != end; it.increment(error))
        removeIfLock(*it);
}

void createFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw VaultError::io("create folder " + folder.string() + ": " + error.message());
}

// Whether git reaches `url` through ssh: every address but a path and the http(s) and file ones. Only then is the
// person's ssh command looked up, which costs a git process.
bool reachedOverSsh(std::string_view url) {
    for (std::string_view other : {"/", "./", "../", "http://", "https://", "file://"})
        if (url.starts_with(other)) return false;
    return true;
}

}  // namespace

// Held from the start to the end of a batch: the process-wide gate of the folder, then the lock file beside the work
// tree for other processes. Beside, not inside: "clean -fdxq" would delete it.
class GitStore::BatchHold {
  public:
    BatchHold(AsyncGate& gate, const fs::path& dir) : gate_(gate) {
        gate_.enter();
        try {
            AppIdentity::ensureDirectory(dir.parent_path());
            const fs::path file = dir.parent_path() / (dir.filename().string() + ".lock");
            try {
                lock_.emplace(file);
            } catch (const LockFile::Failure& failure) {
                throw VaultError::io(std::string(failure.step()) + " " + file.string() + ": " +
                                     std::strerror(failure.code().value()));
            }
        } catch (...) {
            gate_.leave();
            throw;
        }
    }
    ~BatchHold() {
        lock_.reset();  // before the gate opens for the next batch of this process
        gate_.leave();
    }
    BatchHold(const BatchHold&) = delete;
    BatchHold& operator=(const BatchHold&) = delete;

  private:
    AsyncGate& gate_;
    std::optional<LockFile> lock_;
};

// Store objects are made afresh for every sync, and all those of one address and branch share a work tree: one
// batch's forced checkout and clean would wipe another's uncommitted writes. So the gate belongs to the folder.
std::shared_ptr<GitStore::AsyncGate> GitStore::gateFor(const fs::path& dir) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<AsyncGate>> gates;
    std::error_code ignored;
    fs::path absolute = fs::absolute(dir, ignored);
    const std::string key = (absolute.empty() ? dir : absolute).lexically_normal().string();

    std::lock_guard<std::mutex> guard(lock);
    for (auto entry = gates.begin(); entry != gates.end();)
        entry = entry->second.expired() ? gates.erase(entry) : std::next(entry);
    if (auto existing = gates[key].lock()) return existing;
    auto gate = std::make_shared<AsyncGate>();
    gates[key] = gate;
    return gate;
}

// MARK: creation and identity

GitStore::GitStore(GitConfig config, fs::path cacheRoot, std::string allowedProtocols,
                   std::chrono::milliseconds watchdog)
    : config_(std::move(config)), allowedProtocols_(std::move(allowedProtocols)), watchdog_(watchdog) {
    if (!config_.isValid()) throw SyncError::remote(0, invalidAddressText);
    dir_ = workTreeFolder(cacheRoot, config_);
    batchLock_ = gateFor(dir_);
}

GitStore::~GitStore() = default;

fs::path GitStore::defaultCacheRoot() { return AppIdentity::supportDirectory() / "git-cache"; }

fs::path GitStore::workTreeFolder(const fs::path& cacheRoot, const GitConfig& config) {
    Bytes digest = Hash::sha256(asBytes(config.url + "|" + config.branch));
    digest.resize(8);
    return cacheRoot / hexEncode(digest);
}

std::string GitStore::displayName() const { return "Git " + config_.url; }

// MARK: running git

std::string GitStore::locateGitAmong(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        try {
            if (run(candidate.string(), {"--version"}, std::nullopt, {}).status == 0) return candidate.string();
        } catch (const SyncError&) {
            // Not startable: try the next one.
        }
    }
    throw SyncError::remote(0, notInstalledText);
}

const std::vector<fs::path>& GitStore::gitCandidates() {
    static const std::vector<fs::path> candidates{"/usr/local/bin/git", "/usr/bin/git"};
    return candidates;
}

std::string GitStore::locateGit() {
    static std::mutex lock;
    static std::optional<std::string> cached;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (cached) return *cached;
    }
    std::string path = locateGitAmong(gitCandidates());
    std::lock_guard<std::mutex> guard(lock);
    cached = path;
    return path;
}

GitStore::GitResult GitStore::run(const std::string& executable, const std::vector<std::string>& arguments,
                                  const std::optional<fs::path>& cwd,
                                  const std::map<std::string, std::string>& environment,
                                  std::chrono::milliseconds timeout) {
    std::map<std::string, std::string> variables{
        {"PATH", "/usr/bin:/bin:/usr/local/bin"}, {"HOME", homeFolder()}, {"LC_ALL", "C"}};
    for (const auto& [name, value] : environment) variables[name] = value;

    ChildProcess::Request request;
    request.executable = executable;
    request.arguments = arguments;
    request.workingDirectory = cwd;
    for (const auto& [name, value] : variables) request.environment.push_back(name + "=" + value);
    request.timeout = timeout;

    ChildProcess::Result outcome;
    try {
        outcome = ChildProcess::run(request);
    } catch (const std::system_error& e) {
        throw SyncError::network(e.code().message());
    }
    return GitResult{outcome.status, decodedText(outcome.standardOutput), decodedText(outcome.standardError)};
}

std::map<std::string, std::string> GitStore::gitEnvironment(const std::string& allowedProtocols,
                                                            const std::string& sshCommand) {
    std::map<std::string, std::string> variables{
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_ALLOW_PROTOCOL", allowedProtocols},
        {"GIT_SSH_COMMAND", sshCommand + " -o BatchMode=yes -o StrictHostKeyChecking=accept-new -o ConnectTimeout=20"},
    };
    // The ssh agent, and the session bus through which a credential helper reads the desktop's keyring (libsecret).
    // DISPLAY stays out: a sync in the background opens no window, a helper's sign-in page included.
    for (const char* name : {"SSH_AUTH_SOCK", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name)) variables[name] = value;
    return variables;
}

std::string GitStore::personsSshCommand(const std::string& remoteUrl) {
    if (const char* command = std::getenv("GIT_SSH_COMMAND"); command && *command) return command;
    // From the root folder, so that no repository's own configuration counts; --null keeps a value's line breaks.
    const GitResult configured =
        run(locateGit(), {"-c", "remote.origin.url=" + remoteUrl, "config", "--null", "--get", "core.sshCommand"},
            fs::path("/"), {});
    const std::string value = configured.stdoutText.substr(0, configured.stdoutText.find('\0'));
    if (configured.status == 0 && !Unicode::trimmed(value).empty()) return value;
    return "ssh";
}

const std::vector<std::string>& GitStore::fixedOptions() {
    static const std::vector<std::string> options{
        "-c", "core.hooksPath=/dev/null",
        "-c", "user.name=Drovane",
        "-c", std::string("user.email=") + committerEmail,
        "-c", "commit.gpgsign=false",
        "-c", "protocol.ext.allow=never",
        "-c", "core.autocrlf=false",
        "-c", "gc.auto=0",
        "-c", "advice.detachedHead=false",
        "-c", "core.symlinks=false",
    };
    return options;
}

GitStore::GitResult GitStore::git(const std::vector<std::string>& arguments, bool allowFailure, bool inRepo) {
    const std::string executable = locateGit();
    std::vector<std::string> fullArguments = fixedOptions();
    fullArguments.insert(fullArguments.end(), arguments.begin(), arguments.end());
    const std::string sshCommand = reachedOverSsh(config_.url) ? personsSshCommand(config_.url) : "ssh";
    GitResult result = run(executable, fullArguments, inRepo ? std::optional<fs::path>(dir_) : std::nullopt,
                           gitEnvironment(allowedProtocols_, sshCommand), watchdog_);
    if (result.status != 0 && !allowFailure) throw map(result.stderrText, false);
    return result;
}

SyncError GitStore::map(std::string_view standardError, bool pushing) {
    const std::string lower = Unicode::asciiLowercased(standardError);
    if (pushing && containsAny(lower, {"rejected", "non-fast-forward", "fetch first", "failed to update ref"}))
        return SyncError::conflict("git push");
    if (containsAny(lower, {"permission denied", "authentication failed", "could not read username"}))
        return SyncError::remote(0, signInText);
    if (contains(lower, "host key verification failed")) return SyncError::remote(0, hostKeyText);
    if (containsAny(lower, {"could not resolve", "connection", "timed out", "network"}))
        return SyncError::network(lastLine(standardError));
    if (containsAny(lower, {"repository not found", "does not appear to be a git repository"}) ||
        namesMissingRepository(lower))
        return SyncError::notFound("the repository");
    std::string last = lastLine(standardError);
    return SyncError::remote(0, last.empty() ? "git failed" : last);
}

void GitStore::verify() {
    locateGit();
    GitResult result = git({"ls-remote", "-q", "--exit-code", config_.url}, true, false);
    if (result.status != 0 && result.status != 2) throw map(result.stderrText, false);
}

// MARK: batches

bool GitStore::inBatch() const {
    std::lock_guard<std::mutex> guard(lock_);
    return inBatch_;
}

void GitStore::setInBatch(bool value) {
    std::lock_guard<std::mutex> guard(lock_);
    inBatch_ = value;
}

void GitStore::runBatch(const std::function<void()>& body) {
    BatchHold hold(*batchLock_, dir_);
    syncDown();
    setInBatch(true);
    try {
        body();
    } catch (...) {
        try {
            discardLocalChanges();
        } catch (...) {
            // The next batch's checkout and clean bring the tree back anyway; the body's error is the news.
        }
        setInBatch(false);
        throw;
    }
    try {
        publish();
    } catch (...) {
        setInBatch(false);
        throw;
    }
    setInBatch(false);
}

template <class Work>
auto GitStore::inBatchOrOwn(Work&& work) {
    if (inBatch()) return work();
    return withBatch(work);
}

void GitStore::syncDown() {
    ensureRepo();
    removeStaleGitLocks(dir_ / ".git");
    GitResult fetched = git({"fetch", "-q", "--depth", "1", "origin", config_.branch}, true, true);
    if (fetched.status == 0) {
        git({"checkout", "-q", "-f", "-B", config_.branch, "FETCH_HEAD"}, false, true);
        git({"clean", "-fdxq"}, false, true);
    } else if (containsAny(fetched.stderrText, {"couldn't find remote ref", "Couldn't find remote ref"})) {
        discardLocalChanges();  // an empty repository: start from the local commit, or from nothing
    } else {
        throw map(fetched.stderrText, false);
    }
}

// A work tree whose set-up was cut short (".git" without "origin" or without our attributes) is set up afresh, and so
// is one where git finds a repository other than our own ".git" (a damaged one would make git search the parent
// folders). A tree checked out before the attributes were written may hold converted files: it goes too.
bool GitStore::isUsableRepo() {
    try {
        auto attributes = SafeFile::readRegular(dir_ / ".git" / "info" / "attributes");
        if (!attributes || toString(*attributes) != bytesAsTheyAre) return false;
    } catch (const SyncError&) {
        return false;  // not a plain file
    }
    GitResult gitDir = git({"rev-parse", "--absolute-git-dir"}, true, true);
    if (gitDir.status != 0) return false;
    std::error_code ignored;
    if (fs::weakly_canonical(firstLineTrimmed(gitDir.stdoutText), ignored) !=
        fs::weakly_canonical(dir_ / ".git", ignored))
        return false;
    GitResult origin = git({"config", "--get", "remote.origin.url"}, true, true);
    return origin.status == 0 && firstLineTrimmed(origin.stdoutText) == config_.url;
}

void GitStore::ensureRepo() {
    if (entryExists(dir_ / ".git")) {
        if (isUsableRepo()) return;
        std::error_code error;
        fs::remove_all(dir_, error);
        if (error) throw VaultError::io("remove " + dir_.string() + ": " + error.message());
    }
    AppIdentity::ensureDirectory(dir_);
    git({"init", "-q", "-b", config_.branch}, false, true);
    git({"remote", "add", "origin", config_.url}, false, true);
    const fs::path info = dir_ / ".git" / "info";
    createFolders(info);
    AtomicFile::write(asBytes(bytesAsTheyAre), info / "attributes");
}

void GitStore::discardLocalChanges() {
    if (git({"rev-parse", "-q", "--verify", "HEAD"}, true, true).status == 0)
        git({"reset", "-q", "--hard"}, false, true);
    else
        git({"rm", "-rfq", "--cached", "--ignore-unmatch", "."}, true, true);
    git({"clean", "-fdxq"}, false, true);
}

void GitStore::publish() {
    // "--force": a ".gitignore" in the repository or the user's global excludes must not leave a write uncommitted
    // while the batch reports success. After the batch's clean the tree holds nothing but the batch's own files.
    git({"add", "-A", "--force"}, false, true);
    GitResult staged = git({"diff", "--cached", "--quiet"}, true, true);
    if (staged.status == 0) return;  // nothing changed: no commit, no push
    // Anything but 1 ("differences") is diff failing, which must not pass for "nothing to publish".
    if (staged.status != 1) throw map(staged.stderrText, false);
    git({"commit", "-q", "-m", commitMessage}, false, true);
    GitResult pushed = git({"push", "-q", "origin", "HEAD:refs/heads/" + config_.branch}, true, true);
    if (pushed.status == 0) return;
    try {
        discardLocalChanges();
    } catch (...) {
        // The push's error is the one to report.
    }
    throw map(pushed.stderrText, true);
}

// MARK: objects

fs::path GitStore::fileOf(const std::string& path) const { return BlobFolder::file(dir_, config_.prefix + path); }

std::optional<RemoteObject> GitStore::readFile(const std::string& path) const {
    return BlobFolder::object(fileOf(path));
}

std::optional<RemoteObject> GitStore::get(const std::string& path) {
    return inBatchOrOwn([&] { return readFile(path); });
}

std::map<std::string, std::string> GitStore::list(const std::string& prefix) {
    return inBatchOrOwn([&] { return BlobFolder::listing(fileOf(prefix), prefix); });
}

std::string GitStore::put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) {
    return inBatchOrOwn([&] {
        BlobFolder::requireVersion(readFile(path), ifMatch, path);
        const fs::path file = fileOf(path);
        createFolders(file.parent_path());
        AtomicFile::write(data, file);
        return GitBlob::sha(data);
    });
}

void GitStore::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    inBatchOrOwn([&] {
        auto current = readFile(path);
        if (!current) return;
        if (ifMatch) BlobFolder::requireVersion(current, ifMatch, path);
        if (::unlink(fileOf(path).c_str()) != 0 && errno != ENOENT) throw VaultError::ioFromErrno("remove " + path);
    });
}

ProbeResult GitStore::probeConditionalWrites() {
    return withBatch([&] { return defaultProbe(); });
}

}  // namespace drovane
