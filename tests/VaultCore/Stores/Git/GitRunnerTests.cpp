#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "Platform/ChildProcess.h"
#include "Support/EnvironmentGuard.h"
#include "Support/TempDir.h"
#include "Sync/GitStore.h"
#include "Sync/SyncError.h"

using namespace drovane;
using namespace drovane::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string signInText =
    "Git could not sign in. Add your SSH key to the agent (ssh-add) or use a deploy key without a passphrase.";
const std::string hostKeyText =
    "The server's SSH host key changed or is unknown. Check it with ssh in a terminal first.";
const std::string notInstalledText = "Git is not installed. Install git with your package manager, then try again.";

std::set<std::string> lines(const std::string& text) {
    std::set<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.insert(line);
    return result;
}

void writeScript(const fs::path& path, const std::string& text, fs::perms permissions = fs::perms::owner_all) {
    std::ofstream(path) << text;
    fs::permissions(path, permissions);
}

ChildProcess::Request shell(const std::string& script, std::chrono::milliseconds timeout = 10s) {
    ChildProcess::Request request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", script};
    request.environment = {"PATH=/usr/bin:/bin"};
    request.timeout = timeout;
    return request;
}

// Whether a process still runs (a zombie waiting for its reaper does not).
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

TEST(GitRunner, ChildSeesExactlyTheFixedEnvironmentPlusItsOwn) {
    ::setenv("DROVANE_TEST_LEAK", "1", 1);
    ::setenv("HOME", "/home/someone", 1);
    auto result = GitStore::run("/usr/bin/env", {}, std::nullopt, {{"EXTRA", "x y"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(lines(result.stdoutText), (std::set<std::string>{"PATH=/usr/bin:/bin:/usr/local/bin",
                                                               "HOME=/home/someone", "LC_ALL=C.UTF-8", "EXTRA=x y"}));
}

// The ssh agent's socket and the session bus (a credential helper's way to the keyring) pass when set; the display
// never does, so a helper opens no window from a sync in the background.
TEST(GitRunner, GitEnvironmentCopiesTheAgentAndTheSessionBusOnlyWhenSet) {
    std::map<std::string, std::string> expected{
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_ALLOW_PROTOCOL", "ssh:https"},
        {"GIT_SSH_COMMAND", "ssh -o BatchMode=yes -o StrictHostKeyChecking=accept-new -o ConnectTimeout=20"},
    };
    test::EnvironmentGuard environment;
    for (const char* name : {"SSH_AUTH_SOCK", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        environment.set(name, std::nullopt);
    environment.set("DISPLAY", ":0");
    EXPECT_EQ(GitStore::gitEnvironment("ssh:https"), expected);
    const std::map<std::string, std::string> session{{"SSH_AUTH_SOCK", "/run/agent.sock"},
                                                     {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
                                                     {"XDG_RUNTIME_DIR", "/run/user/1000"}};
    for (const auto& [name, value] : session) {
        environment.set(name, value);
        expected[name] = value;
    }
    EXPECT_EQ(GitStore::gitEnvironment("ssh:https"), expected);
}

// A person's own ssh command (core.sshCommand, or GIT_SSH_COMMAND in Drovane's environment) is what git runs for the
// store, with the store's options after the person's own.
TEST(GitRunner, ThePersonsSshCommandRunsWithTheStoresOptionsAdded) {
    const TempDir home;
    test::EnvironmentGuard environment;
    environment.set("HOME", home.path().string());
    environment.set("GIT_SSH_COMMAND", std::nullopt);
    const std::string address = "ssh://git@example.invalid/vault.git";
    EXPECT_EQ(GitStore::personsSshCommand(address), "ssh");

    // Their ssh writes down its arguments, one a line, and fails as an unreachable host does.
    const fs::path theirSsh = home.path() / "their-ssh";
    writeScript(theirSsh, "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$0.ran\"\nexit 255\n");
    const std::string theirs = theirSsh.string() + " -i '/keys/my key'";
    std::ofstream(home.path() / ".gitconfig") << "[core]\n\tsshCommand = " << theirs << "\n";
    EXPECT_EQ(GitStore::personsSshCommand(address), theirs);

    GitStore store(GitConfig(address, "main", ""), home.path() / "cache", GitStore::defaultAllowedProtocols);
    EXPECT_THROW(store.verify(), SyncError);
    std::ifstream ran(theirSsh.string() + ".ran");
    std::vector<std::string> arguments;
    for (std::string line; std::getline(ran, line);) arguments.push_back(line);
    const std::vector<std::string> start{
        "-i", "/keys/my key",     "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=accept-new",
        "-o", "ConnectTimeout=20"};
    ASSERT_GE(arguments.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + start.size()), start);
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "git@example.invalid"), arguments.end());

    // A GIT_SSH_COMMAND of the person's environment comes before the configuration, as for git.
    environment.set("GIT_SSH_COMMAND", "ssh -F /their/config");
    EXPECT_EQ(GitStore::personsSshCommand(address), "ssh -F /their/config");
}

// A key kept for one host's repositories, as git offers it: core.sshCommand in a file the person's configuration
// includes for remotes at that address. The store's own address decides, as it would for git in the store's clone.
TEST(GitRunner, AnSshCommandIncludedForTheRemotesAddressIsUsed) {
    const TempDir home;
    test::EnvironmentGuard environment;
    environment.set("HOME", home.path().string());
    environment.set("GIT_SSH_COMMAND", std::nullopt);
    const fs::path theirSsh = home.path() / "work-ssh";
    writeScript(theirSsh, "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$0.ran\"\nexit 255\n");
    const std::string theirs = theirSsh.string() + " -i '/keys/work key'";
    std::ofstream(home.path() / "work.gitconfig") << "[core]\n\tsshCommand = " << theirs << "\n";
    std::ofstream(home.path() / ".gitconfig")
        << "[includeIf \"hasconfig:remote.*.url:ssh://git@work.invalid/**\"]\n\tpath = "
        << (home.path() / "work.gitconfig").string() << "\n";

    struct Case {
        std::string address;
        std::string command;
    };
    const Case cases[] = {
        {"ssh://git@work.invalid/team/vault.git", theirs},
        {"ssh://git@home.invalid/vault.git", "ssh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(GitStore::personsSshCommand(c.address), c.command);
    }

    // The store at the work address runs it.
    GitStore store(GitConfig(cases[0].address, "main", ""), home.path() / "cache", GitStore::defaultAllowedProtocols);
    EXPECT_THROW(store.verify(), SyncError);
    std::ifstream ran(theirSsh.string() + ".ran");
    std::vector<std::string> arguments;
    for (std::string line; std::getline(ran, line);) arguments.push_back(line);
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 2),
              (std::vector<std::string>{"-i", "/keys/work key"}));
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "git@work.invalid"), arguments.end());
}

TEST(GitRunner, FixedOptionsComeAsNinePairs) {
    EXPECT_EQ(GitStore::fixedOptions(),
              (std::vector<std::string>{"-c", "core.hooksPath=/dev/null", "-c", "user.name=Drovane", "-c",
                                        "user.email=vault@drovane.invalid", "-c", "commit.gpgsign=false", "-c",
                                        "protocol.ext.allow=never", "-c", "core.autocrlf=false", "-c", "gc.auto=0",
                                        "-c", "advice.detachedHead=false", "-c", "core.symlinks=false"}));
}

TEST(GitRunner, ArgumentsReachTheChildUnchangedWithoutAShell) {
    auto result = GitStore::run("/usr/bin/printf", {"%s|", "a b", "$HOME", "*", "'q'"}, std::nullopt, {});
    EXPECT_EQ(result.stdoutText, "a b|$HOME|*|'q'|");
}

TEST(GitRunner, InputIsEmptyAndTheWorkingFolderIsTheOneGiven) {
    TempDir dir;
    auto cat = GitStore::run("/bin/cat", {}, std::nullopt, {});
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.stdoutText, "");
    auto pwd = GitStore::run("/bin/pwd", {}, dir.path(), {});
    EXPECT_EQ(pwd.stdoutText, fs::canonical(dir.path()).string() + "\n");
}

TEST(ChildProcess, DrainsBothPipesWhileTheChildWritesMoreThanTheyHold) {
    auto result = ChildProcess::run(
        shell("head -c 1000000 /dev/zero >&2; head -c 700000 /dev/zero; head -c 300000 /dev/zero >&2; exit 3"));
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.standardError.size(), 1300000u);
    EXPECT_EQ(result.standardOutput.size(), 700000u);
    EXPECT_FALSE(result.timedOut);
}

TEST(GitRunner, OutputThatIsNotUTF8IsReplacedNotRefused) {
    auto result = GitStore::run("/usr/bin/printf", {"ok\\377\\n"}, std::nullopt, {});
    EXPECT_EQ(result.stdoutText, "ok\xEF\xBF\xBD\n");
}

TEST(GitRunner, LaunchFailureIsANetworkError) {
    try {
        GitStore::run("/nonexistent/git", {"--version"}, std::nullopt, {});
        ADD_FAILURE() << "expected a launch failure";
    } catch (const SyncError& e) {
        EXPECT_EQ(e, SyncError::network("No such file or directory"));
    }
}

TEST(ChildProcess, WatchdogStopsAHungChildAndTheHelpersHoldingItsPipes) {
    const auto started = std::chrono::steady_clock::now();
    // The helper keeps standard output open: without the group signal the call would wait for it.
    auto result = ChildProcess::run(shell("sleep 60 & echo $!; wait", 300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    pid_t helper = std::atoi(toString(result.standardOutput).c_str());
    ASSERT_GT(helper, 0);
    for (int i = 0; i < 100 && isRunning(helper); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(isRunning(helper));
}

TEST(ChildProcess, HelperLeftHoldingThePipesAfterTheChildExitedIsEnded) {
    const auto started = std::chrono::steady_clock::now();
    auto result = ChildProcess::run(shell("sleep 60 & echo $!; echo done >&2; exit 4", 500ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_FALSE(result.timedOut) << "the child itself ended in time";
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(toString(result.standardError), "done\n");
    pid_t helper = std::atoi(toString(result.standardOutput).c_str());
    ASSERT_GT(helper, 0);
    for (int i = 0; i < 100 && isRunning(helper); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(isRunning(helper));
}

TEST(ChildProcess, WatchdogKillsAChildThatIgnoresTheRequestToEnd) {
    auto result = ChildProcess::run(shell("trap '' TERM; sleep 60", 200ms));
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.status, 128 + SIGKILL);
}

TEST(GitRunner, WatchdogEndsACommandAsAFailedOne) {
    auto result = GitStore::run("/bin/sleep", {"60"}, std::nullopt, {}, 200ms);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(GitStore::map(result.stderrText, false), SyncError::remote(0, "git failed"));
}

struct Mapped {
    std::string text;
    bool pushing;
    SyncError expected;
};

TEST(GitRunner, MapsGitsWordsToErrors) {
    const std::vector<Mapped> cases{
        {"To /srv/v.git\n ! [rejected]        HEAD -> main (fetch first)\nerror: failed to push some refs", true,
         SyncError::conflict("git push")},
        {"hint: Updates were rejected because the tip is behind (non-fast-forward)", true,
         SyncError::conflict("git push")},
        {"error: failed to update ref 'refs/heads/main'", true, SyncError::conflict("git push")},
        {" ! [rejected] main (fetch first)\nerror: failed to push", false,
         SyncError::remote(0, "error: failed to push")},
        {"rejected\ngit@host: Permission denied (publickey).", true, SyncError::conflict("git push")},
        {"rejected\ngit@host: Permission denied (publickey).", false, SyncError::remote(0, signInText)},
        {"fatal: Authentication failed for 'https://example.com/v.git/'", false, SyncError::remote(0, signInText)},
        {"fatal: could not read Username for 'https://example.com': terminal prompts disabled", false,
         SyncError::remote(0, signInText)},
        {"fatal: could not read Password for 'https://example.com'", false,
         SyncError::remote(0, "fatal: could not read Password for 'https://example.com'")},
        {"Host key verification failed.\nfatal: Could not read from remote repository.", false,
         SyncError::remote(0, hostKeyText)},
        {"ssh: Could Not Resolve hostname nowhere\r\nFatal: Could Not Read From Remote Repository.\n", false,
         SyncError::network("Fatal: Could Not Read From Remote Repository.")},
        {"fatal: unable to access 'https://x/': Connection timed out", false,
         SyncError::network("fatal: unable to access 'https://x/': Connection timed out")},
        {"ERROR: Repository Not Found.\nfatal: Could not read from remote repository.", false,
         SyncError::notFound("the repository")},
        {"fatal: '/srv/none.git' does not appear to be a git repository", false, SyncError::notFound("the repository")},
        {"remote: Repository not found.\nfatal: repository 'https://example.com/none.git/' not found", false,
         SyncError::notFound("the repository")},
        {"fatal: repository 'http://127.0.0.1:8080/git/none.git/' not found", true,
         SyncError::notFound("the repository")},
        {"", false, SyncError::remote(0, "git failed")},
        {" \n\n \n", false, SyncError::remote(0, "git failed")},
        {"first\n\nsecond  \n\n", false, SyncError::remote(0, "second")},
    };
    for (const Mapped& c : cases) EXPECT_EQ(GitStore::map(c.text, c.pushing), c.expected) << c.text;
}

TEST(GitRunner, LocatesTheFirstCandidateThatAnswers) {
    TempDir dir;
    writeScript(dir / "not-executable", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
    writeScript(dir / "broken", "#!/bin/sh\nexit 1\n");
    writeScript(dir / "working", "#!/bin/sh\n[ \"$1\" = --version ] && echo git version 9\n");
    fs::create_directory(dir / "folder");

    EXPECT_EQ(GitStore::locateGitAmong({dir / "missing", dir / "not-executable", dir / "folder", dir / "broken",
                                        dir / "working", "/usr/bin/git"}),
              (dir / "working").string());
    try {
        GitStore::locateGitAmong({dir / "missing", dir / "not-executable", dir / "broken"});
        ADD_FAILURE() << "expected git to be missing";
    } catch (const SyncError& e) {
        EXPECT_EQ(e, SyncError::remote(0, notInstalledText));
    }
    // git comes from the system: one the administrator installed, else the distribution's.
    EXPECT_EQ(GitStore::gitCandidates(), (std::vector<fs::path>{"/usr/local/bin/git", "/usr/bin/git"}));
    const std::string found = GitStore::locateGit();
    EXPECT_EQ(GitStore::locateGit(), found);
    EXPECT_EQ(GitStore::run(found, {"--version"}, std::nullopt, {}).stdoutText.rfind("git version ", 0), 0u);
}

}  // namespace
