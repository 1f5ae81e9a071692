// The Git store against real git when the repository, the user's git configuration or an interrupted earlier batch
// would change what the store reads and writes: every object must still travel byte for byte, and every write must
// be committed or fail.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "GitSandbox.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "UUID.h"

using namespace drovane;
using namespace drovane::test;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text,
               fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, permissions);
}

// The blob identifier of a file on the repository's "main", as git names it.
std::string committedBlob(const fs::path& repository, const std::string& path) {
    ProgramResult parsed = GitSandbox::git({"-C", repository.string(), "rev-parse", "refs/heads/main:" + path});
    return parsed.exitStatus == 0 ? parsed.output.substr(0, parsed.output.find('\n')) : "";
}

TEST(GitHostileRepository, AttributesInTheRepositoryChangeNoBytes) {
    struct Case {
        std::string attributes;
        std::string bytes;  // what the attributes would turn into something else
    };
    const Case cases[] = {
        {"* text eol=crlf\n", "line one\nline two\n"},
        {"* text=auto\n", "line one\r\nline two\r\n"},
        {"*.vitem ident\n", "$Id$\n"},
        {"*.vitem working-tree-encoding=UTF-16\n", "plain\n"},
    };
    GitSandbox sandbox;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const fs::path bare = sandbox.makeBareRepository("shared-" + std::to_string(++number) + ".git");
        sandbox.pushFromElsewhere(bare,
                                  [&](const fs::path& tree) { writeFile(tree / ".gitattributes", c.attributes); });
        const std::string url = GitSandbox::fileURL(bare), item = RemotePaths::item(UUID::random());

        const std::string etag = sandbox.store(url, "one")->put(item, asBytes(c.bytes), std::nullopt);
        EXPECT_EQ(GitSandbox::committedFile(bare, item), c.bytes);
        EXPECT_EQ(committedBlob(bare, item), etag);

        auto read = sandbox.store(url, "two")->get(item);
        ASSERT_TRUE(read);
        EXPECT_EQ(toString(read->data), c.bytes);
        EXPECT_EQ(read->etag, etag);
    }
}

// Hooks that fail, signing with a program that fails, line-ending conversion, global attributes and excludes that
// match the vault's files: none of it may reach the store's commands.
TEST(GitHostileRepository, TheUsersGitConfigurationTakesNoPart) {
    GitSandbox sandbox;
    const fs::path bare = sandbox.makeBareRepository();
    const std::string url = GitSandbox::fileURL(bare);
    const fs::path home = sandbox.home(), marker = home / "hook-ran";
    const fs::perms executable = fs::perms::owner_all;
    // Only in the store's work trees: a push to a repository on this disk runs its hooks there, as the server's own.
    for (const char* hook : {"pre-commit", "commit-msg", "post-commit", "post-checkout", "pre-push",
                             "reference-transaction", "pre-auto-gc"})
        writeFile(home / "hooks" / hook,
                  "#!/bin/sh\ncase \"$PWD\" in " + sandbox.root().string() + "/cache-*) touch '" + marker.string() +
                      "'; exit 1;; esac\n",
                  executable);
    writeFile(home / "refuse-to-sign", "#!/bin/sh\nexit 1\n", executable);
    writeFile(home / "attributes", "* text eol=crlf\n");
    writeFile(home / "ignore", "*.vitem\n*.vhdr\n");
    writeFile(home / ".gitconfig",
              "[core]\n"
              "\thooksPath = " +
                  (home / "hooks").string() +
                  "\n"
                  "\tautocrlf = true\n"
                  "\tattributesFile = " +
                  (home / "attributes").string() +
                  "\n"
                  "\texcludesFile = " +
                  (home / "ignore").string() +
                  "\n"
                  "[commit]\n\tgpgSign = true\n"
                  "[gpg]\n\tprogram = " +
                  (home / "refuse-to-sign").string() +
                  "\n"
                  "[user]\n\tuseConfigOnly = true\n");

    const std::string item = RemotePaths::item(UUID::random()), bytes = "first\r\nsecond\n";
    auto one = sandbox.store(url, "one");
    const std::string etag = one->withBatch([&] {
        one->put(RemotePaths::header, asBytes("header\n"), std::nullopt);
        return one->put(item, asBytes(bytes), std::nullopt);
    });

    EXPECT_EQ(GitSandbox::commitSubjects(bare), std::vector<std::string>{"vault: sync"});
    EXPECT_EQ(GitSandbox::committedFile(bare, item), bytes) << "the excluded item was left out or converted";
    EXPECT_EQ(GitSandbox::committedFile(bare, RemotePaths::header), "header\n");
    ProgramResult commit = GitSandbox::git({"-C", bare.string(), "cat-file", "commit", "refs/heads/main"});
    EXPECT_EQ(commit.output.find("gpgsig"), std::string::npos) << commit.output;
    EXPECT_NE(commit.output.find("Drovane <" + std::string(GitStore::committerEmail) + ">"), std::string::npos);

    auto read = sandbox.store(url, "two")->get(item);
    ASSERT_TRUE(read);
    EXPECT_EQ(toString(read->data), bytes);
    EXPECT_EQ(read->etag, etag);
    EXPECT_FALSE(fs::exists(marker)) << "a hook ran";
}

// A symbolic link someone committed is checked out as a plain file holding the link's text: reading it never
// follows the link, and it is an object like any other.
TEST(GitHostileRepository, ACommittedSymbolicLinkIsAPlainFileInTheWorkTree) {
    GitSandbox sandbox;
    const fs::path bare = sandbox.makeBareRepository();
    const std::string item = RemotePaths::item(UUID::random());
    sandbox.pushFromElsewhere(bare, [&](const fs::path& tree) {
        fs::create_directories(tree / "items");
        fs::create_symlink("/etc/passwd", tree / item);
    });
    auto store = sandbox.store(GitSandbox::fileURL(bare));

    auto read = store->get(item);
    ASSERT_TRUE(read);
    EXPECT_EQ(toString(read->data), "/etc/passwd");
    EXPECT_EQ(read->etag, committedBlob(bare, item));
    EXPECT_EQ(store->list(RemotePaths::itemsPrefix), (std::map<std::string, std::string>{{item, read->etag}}));
    EXPECT_FALSE(fs::is_symlink(store->dir() / item));
}

// A computer that died in the middle of a batch leaves the body's writes and perhaps a git lock file behind. The
// next batch starts from exactly what the remote holds, and commits nothing the dead batch wrote.
TEST(GitHostileRepository, TheNextBatchDropsWhatAnInterruptedOneLeft) {
    for (bool remoteHasHistory : {false, true}) {
        SCOPED_TRACE(remoteHasHistory ? "remote with history" : "empty remote");
        GitSandbox sandbox;
        const fs::path bare = sandbox.makeBareRepository();
        auto store = sandbox.store(GitSandbox::fileURL(bare));
        std::optional<std::string> headerTag;
        if (remoteHasHistory) headerTag = store->put(RemotePaths::header, asBytes("committed"), std::nullopt);

        const std::string leftover = RemotePaths::item(UUID::random());
        pid_t child = ::fork();
        if (child == 0) {
            try {
                store->withBatch([&] {
                    store->put(leftover, asBytes("never committed"), std::nullopt);
                    store->put(RemotePaths::header, asBytes("changed"), headerTag);
                    writeFile(store->dir() / "items" / ".vault.tmp-interrupted", "half");
                    ::_exit(0);  // dies inside the body: no discard, no commit
                });
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const char* lock : {"index.lock", "shallow.lock", "HEAD.lock", "refs/heads/main.lock"})
            writeFile(store->dir() / ".git" / lock, "");

        const std::string fresh = RemotePaths::item(UUID::random());
        store->withBatch([&] {
            EXPECT_EQ(store->get(leftover), std::nullopt);
            auto header = store->get(RemotePaths::header);
            EXPECT_EQ(header ? toString(header->data) : "<none>", remoteHasHistory ? "committed" : "<none>");
            EXPECT_TRUE(store->list(RemotePaths::itemsPrefix).empty());
            store->put(fresh, asBytes("fresh"), std::nullopt);
        });
        EXPECT_EQ(GitSandbox::committedFile(bare, fresh), "fresh");
        EXPECT_EQ(GitSandbox::committedFile(bare, leftover), std::nullopt);
        EXPECT_EQ(GitSandbox::committedFile(bare, RemotePaths::header),
                  remoteHasHistory ? std::optional<std::string>("committed") : std::nullopt);
        ProgramResult files = GitSandbox::git({"-C", bare.string(), "ls-tree", "-r", "--name-only", "refs/heads/main"});
        EXPECT_EQ(files.output.find(".vault.tmp"), std::string::npos) << files.output;
    }
}

}  // namespace
