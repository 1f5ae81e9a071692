// Journey: two computers. A person keeps one vault on a desktop and a laptop, each with its own copy of Drovane in
// its own home: the desktop sets the sync method up in Settings, the laptop joins the vault from its lock screen. A
// login added on one appears on the other after "Sync now"; when both change the same login's password before they
// sync, neither password is lost on either computer (the later one is the password, the earlier one in its history).
// Once through Apache's WebDAV, once through a bare git repository that Apache serves over https.

#include <gtest/gtest.h>

#include <fstream>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "Support/ApacheWebDAV.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/TestCertificate.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

void keepOneVaultOnTwoComputers(const fs::path& dir, const SyncMethod& method, const QString& name) {
    // Each computer has its own copy, installed as its person does.
    DrovaneCopy desk(installDrovaneIn(dir / "desk"), dir / "desk");
    DrovaneCopy laptop(installDrovaneIn(dir / "laptop"), dir / "laptop");
    ASSERT_FALSE(desk.program().empty() || laptop.program().empty());

    ASSERT_TRUE(desk.start());
    ASSERT_TRUE(createVault(desk, masterPassword));
    ASSERT_TRUE(addLogin(desk, mailLogin));
    ASSERT_TRUE(setUpSync(desk, method));
    milestone(name + "-desk-set-up");

    ASSERT_TRUE(laptop.start());
    ASSERT_TRUE(connectExistingVault(laptop, method, masterPassword));
    ASSERT_TRUE(hasPassword(laptop, "mail", mailLogin.password));
    milestone(name + "-laptop-joined");

    // A login added on the desk reaches the laptop.
    ASSERT_TRUE(addLogin(desk, bankLogin, true));
    ASSERT_TRUE(syncNow(desk));
    ASSERT_TRUE(syncNow(laptop));
    ASSERT_TRUE(hasPassword(laptop, "bank", bankLogin.password));
    milestone(name + "-laptop-received");

    // Both change the mail login's password before they sync, the desk first.
    const QString fromDesk = "changed-on-the-desk", fromLaptop = "changed-on-the-laptop";
    ASSERT_TRUE(searchAndOpenFirst(desk, "mail"));
    ASSERT_TRUE(changePassword(desk, fromDesk, true));
    ASSERT_TRUE(syncNow(desk));
    const qsizetype laptopMark = laptop.mark();
    ASSERT_TRUE(searchAndOpenFirst(laptop, "mail"));
    ASSERT_TRUE(changePassword(laptop, fromLaptop, true));
    ASSERT_TRUE(syncNow(laptop));
    EXPECT_TRUE(laptop.said("conflicts 1", laptopMark)) << laptop.log().toStdString();
    ASSERT_TRUE(syncNow(desk));

    // On both, the laptop's later password is the login's password; the desk's is in its history, beside the
    // first password.
    for (DrovaneCopy* computer : {&desk, &laptop}) {
        EXPECT_TRUE(hasPassword(*computer, "mail", fromLaptop));
        milestone(name + (computer == &desk ? "-desk-merged" : "-laptop-merged"));
        QStringList earlier;
        for (ItemPageRow row : {ItemPageRow::firstEarlierSecret, ItemPageRow::secondEarlierSecret}) {
            ASSERT_TRUE(copyFromItemPage(*computer, row));
            EXPECT_TRUE(
                waitUntil([&] { return clipboardText() != fromLaptop && !earlier.contains(clipboardText()); }, 20000));
            earlier << clipboardText();
        }
        earlier.sort();
        EXPECT_EQ(earlier, QStringList({mailLogin.password, fromDesk}));
    }
    ASSERT_TRUE(quit(desk));
    ASSERT_TRUE(quit(laptop));
}

TEST(TwoComputersJourney, ThroughWebDAV) {
    TempDir dir;
    const SyncMethod webdav{SyncMethod::webdavRow,
                            {QString::fromStdString(freshCollection()), QString::fromStdString(davUser),
                             QString::fromStdString(davPassword)}};
    keepOneVaultOnTwoComputers(dir.path(), webdav, "two-computers-webdav");
}

// Apache serving bare git repositories through git's smart HTTP over TLS to the user alice, with a certificate made
// for localhost that each computer is told to trust.
class GitOverHTTPS {
  public:
    static inline const std::string user = "alice", password = "secret";

    GitOverHTTPS() {
        fs::create_directories(repository().parent_path());
        const ProgramResult made =
            runProgram({"git", "init", "--quiet", "--bare", "-b", "main", repository().string()});
        EXPECT_EQ(made.exitStatus, 0) << made.output;
    }

    QString url() const {
        return QString::fromStdString("https://localhost:" + std::to_string(apache_.port()) + "/git/vault.git");
    }

    // Sets git up in `home` as a person does for this server: a copy of the certificate kept and trusted, and the
    // password kept by git's credential store.
    void trustIn(const fs::path& home) const {
        const fs::path certificate = home / "git-server.crt";
        fs::copy_file(identity_.certificateFile, certificate, fs::copy_options::overwrite_existing);
        std::ofstream(home / ".gitconfig")
            << "[http]\n\tsslCAInfo = " << certificate.string()
            << "\n[credential]\n\thelper = store --file=" << (home / ".git-credentials").string() << "\n";
        std::ofstream(home / ".git-credentials")
            << "https://" << user << ":" << password << "@localhost:" << apache_.port() << "\n";
    }

  private:
    // git.conf served over TLS with the certificate.
    static fs::path siteConfig(const fs::path& folder, const TLSIdentity& identity) {
        const fs::path site = folder / "git-tls.conf";
        std::ofstream(site) << readText(ApacheServer::config("git.conf"))
                            << "LoadModule ssl_module @MODULES_DIR@/mod_ssl.so\nSSLEngine on\nSSLCertificateFile \""
                            << identity.certificateFile.string() << "\"\nSSLCertificateKeyFile \""
                            << identity.privateKeyFile.string() << "\"\n";
        return site;
    }
    fs::path repository() const { return apache_.root() / "repositories" / "vault.git"; }

    TempDir files_;
    TLSIdentity identity_ = makeSelfSignedCertificate(files_.path(), {"localhost"});
    ApacheServer apache_{{.siteConfig = siteConfig(files_.path(), identity_), .users = {{user, password}}}};
};

TEST(TwoComputersJourney, ThroughABareGitRepository) {
    TempDir dir;
    GitOverHTTPS server;
    for (const char* computer : {"desk", "laptop"}) {
        fs::create_directories(dir / computer);
        server.trustIn(dir / computer);
    }
    // The repository's address; its branch stays "main" and its folder the repository's root.
    const SyncMethod git{SyncMethod::gitRow, {server.url(), "", ""}};
    keepOneVaultOnTwoComputers(dir.path(), git, "two-computers-git");
}

}  // namespace
}  // namespace drovane::test
