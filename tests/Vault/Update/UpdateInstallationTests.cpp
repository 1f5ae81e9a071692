// Installing a downloaded update: the installed folder of 1.0 is replaced by 1.1 only after the program has quit,
// the new program is started, every bad archive leaves 1.0 as it was, a folder that cannot be replaced is left to
// the user, and a quit the user cancels brings the update back to ready.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <optional>
#include <thread>

#include "Platform/InstanceLock.h"
#include "ReleaseFixtures.h"
#include "Support/FileContents.h"
#include "Update/SwapHelper.h"
#include "Update/UpdateError.h"
#include "UpdateRig.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

using Kind = UpdateState::Kind;
using test::ArchiveEntry;
using test::UpdateRig;
namespace fs = std::filesystem;

constexpr int processMilliseconds = 15000;  // the longest a helper or stand-in program may take to act

class UpdateInstallationTest : public ::testing::Test, public UpdateRig {
  protected:
    fs::path applications = dir / "Applications";  // holds the installation and nothing else
    fs::path installed = applications / "Drovane";
    fs::path lockFile = dir / "instance.lock";
    fs::path record = dir / "record";
    fs::path stopFile = dir / "stop";
    std::optional<InstanceLock> running;  // this test plays the running 1.0
    // The installed folder as it was before each test, compared by expectUntouched.
    std::map<std::string, std::string> before;
    // The mode is set to 0750 before it is read, and a successful swap must keep that mode.
    mode_t installedMode = 0;

    void SetUp() override {
        test::writeFolder(installed, test::installFolderEntries("1.0", program("1.0")));
        fs::permissions(installed, fs::perms(0750));
        installedMode = test::modeOf(installed);
        before = test::snapshot(installed);
        // Holding the instance lock here plays the running 1.0; the swap helper waits for this
        // lock.
        running = InstanceLock::tryAcquire(lockFile);
        useInstallation(InstallLayout(installed));
        // An accepted quit drops the lock, as a quitting program would, which lets the helper go
        // on.
        quit.onAccept = [this] { running.reset(); };
    }

    // Ends the stand-in programs still running, and waits for them and the swap helper before the folder goes: a
    // helper still swapping would put folders back into it as it is removed.
    void TearDown() override {
        test::writeBytes(stopFile, {});
        const std::string folder = dir.path().string();
        // Returns as soon as no process names the test folder; otherwise those left are killed and
        // waited for once more.
        if (test::waitUntil([&] { return test::processesMentioning(folder).empty(); }, processMilliseconds)) return;
        for (pid_t pid : test::processesMentioning(folder)) ::kill(pid, SIGKILL);
        test::waitUntil([&] { return test::processesMentioning(folder).empty(); }, processMilliseconds);
    }

    std::string program(const std::string& version) const {
        return test::lockingProgram(version, lockFile, record, stopFile);
    }
    Bytes release(const std::string& version, const std::string& programText) const {
        return test::makeArchive(test::installFolderEntries(version, programText));
    }
    // Makes a new manager running 1.0; passing nullopt stands for running from a build tree, with
    // no installation to replace.
    void useInstallation(std::optional<InstallLayout> installation) {
        makeManager("1.0", server.publicKey(), std::move(installation), lockFile);
    }

    // Offers `archive` as `version` and downloads it: ready.
    void readyWith(const std::string& version, Bytes archive) {
        const auto offered = server.makeRelease(version, std::move(archive));
        server.serveArchive(offered);
        offer(offered);
        manager->download();
        runBackground();
        ASSERT_TRUE(manager->state().is(Kind::ready)) << testing::PrintToString(manager->state());
    }
    // Asking to install queues the staging work, which runs here before anything is checked.
    void install() {
        manager->installAndRelaunch();
        runBackground();
    }

    // Besides the contents, the applications folder must hold no staged or previous folder next to
    // the installation.
    void expectUntouched() const {
        EXPECT_EQ(test::snapshot(installed), before);
        EXPECT_EQ(test::namesIn(applications), std::vector<std::string>{"Drovane"});
    }
    // Matches the record file as a whole, so "1.1\n" also means that no other version started.
    bool recorded(const std::string& lines) const { return test::readText(record) == lines; }
};

TEST_F(UpdateInstallationTest, AfterTheQuitTheNewVersionReplacesTheOldAndStarts) {
    readyWith("1.1", release("1.1", program("1.1")));
    // Someone who looks at any moment of the swap finds a program in place.
    std::atomic<bool> swapping = true;
    std::atomic<int> missing = 0;
    // The watcher polls the program path until the swap is over and counts every moment it is
    // missing.
    std::thread watcher([&] {
        while (swapping)
            if (!fs::exists(installed / "bin" / "drovane")) ++missing;
    });
    // The quit is accepted this time, so the lock is dropped and the helper can swap.
    quit.accept = true;
    install();
    EXPECT_EQ(quit.requests, 1);
    // The state stays installing: no ready or failed state follows the accepted quit.
    EXPECT_EQ(manager->state(), UpdateState::installing()) << "the program is on its way out";

    const bool started = test::waitUntil([&] { return recorded("1.1\n"); }, processMilliseconds);
    // The watcher is stopped before the assertion, so a failed start cannot leave the thread
    // unjoined.
    swapping = false;
    watcher.join();
    ASSERT_TRUE(started) << test::readText(record);
    EXPECT_EQ(missing, 0) << "there were moments without bin/drovane";
    EXPECT_EQ(InstallLayout(installed).bundle()->version, "1.1");
    // The previous folder goes once the new program holds the lock.
    EXPECT_TRUE(test::waitUntil([&] { return test::namesIn(applications) == std::vector<std::string>{"Drovane"}; },
                                processMilliseconds));
    // The replaced folder has the mode the old one had (0750), not the mode the archive brought.
    EXPECT_EQ(test::modeOf(installed), installedMode);
}

// The menu entry names the installed program by its path, which the swap keeps; a release cannot know that path and
// carries none, so the installation's own goes along with its icon, which the release brings anew.
TEST_F(UpdateInstallationTest, TheMenuEntryStaysWithTheInstallationAndTheIconComesWithTheRelease) {
    // A menu entry naming the installed program by its path; the release carries no entry of its
    // own.
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=Drovane\nExec=\"" + (installed / "bin" / "drovane").string() + "\"\n";
    const std::string icons = "share/icons/hicolor/scalable/apps/com.qorvanti.drovane.svg";
    test::writeFolder(installed, {ArchiveEntry::file("share/applications/com.qorvanti.drovane.desktop", entry),
                                  ArchiveEntry::file(icons, "<svg>1.0</svg>")});
    // The menu entry and the icon do not stop the folder from counting as replaceable.
    ASSERT_TRUE(InstallLayout(installed).isReplaceable());
    auto next = test::installFolderEntries("1.1", program("1.1"));
    // The release brings a new icon at the same path and no menu entry.
    next.push_back(ArchiveEntry::file(icons, "<svg>1.1</svg>"));
    readyWith("1.1", test::makeArchive(next));
    quit.accept = true;
    install();
    ASSERT_TRUE(test::waitUntil([&] { return recorded("1.1\n"); }, processMilliseconds)) << test::readText(record);
    EXPECT_EQ(InstallLayout(installed).bundle()->version, "1.1");
    // The entry is the installation's own, written before the update, byte for byte.
    EXPECT_EQ(test::readText(InstallLayout(installed).menuEntryFile()), entry);
    EXPECT_EQ(test::readText(installed / icons), "<svg>1.1</svg>");
}

TEST_F(UpdateInstallationTest, ACancelledQuitReturnsToReadyWithTheOfferKept) {
    readyWith("1.1", release("1.1", program("1.1")));
    const UpdateState ready = manager->state();
    states.clear();
    // quit.accept is not yet set, and the test expects this quit to be turned down.
    install();
    EXPECT_EQ(quit.requests, 1);
    // The state goes to installing and then back to the same ready state, with its offer and file.
    EXPECT_EQ(states, (std::vector<UpdateState>{UpdateState::installing(), ready}));
    EXPECT_EQ(manager->message(), std::nullopt);
    expectUntouched();
    // Turning the quit down also ends the swap helper, so no process names the installed folder.
    EXPECT_EQ(test::processesMentioning(installed.string()), std::vector<pid_t>{}) << "the swap helper is stopped";

    // The same update installs when the user quits next time.
    quit.accept = true;
    install();
    EXPECT_EQ(quit.requests, 2);
    EXPECT_TRUE(test::waitUntil([&] { return recorded("1.1\n"); }, processMilliseconds)) << test::readText(record);
}

TEST_F(UpdateInstallationTest, EveryBadArchiveFailsAndLeavesTheInstallationUntouched) {
    // Adds extra entries to an otherwise valid 1.1 folder.
    const auto with = [&](std::vector<ArchiveEntry> extra) {
        auto entries = test::installFolderEntries("1.1", program("1.1"));
        entries.insert(entries.end(), extra.begin(), extra.end());
        return entries;
    };
    auto setUID = test::installFolderEntries("1.1", program("1.1"));
    // Entry 1 is bin/drovane, as the case below names it; its mode gets the set-user-ID bit.
    setUID[1].mode = 04755;
    auto withoutProgram = test::installFolderEntries("1.1", "");
    // Removes entry 1, so the archive has no program at all.
    withoutProgram.erase(withoutProgram.begin() + 1);
    auto otherIdentifier = test::installFolderEntries("1.1", program("1.1"));
    // The last entry holds the identifier and version; here it names another identifier.
    otherIdentifier.back().contents = R"({"identifier": "org.example.other", "version": "1.1"})";
    // An absolute path inside the test folder; the planted file must never appear.
    const std::string planted = (dir / "planted").string();

    const struct {
        const char* what;
        const char* offered;
        std::vector<ArchiveEntry> entries;
        std::string error;
    } cases[] = {
        {"absolute path", "1.1", with({ArchiveEntry::file(planted, "x")}),
         "The update contains an unsafe entry: " + planted + "."},
        {"climbs out", "1.1", with({ArchiveEntry::file("../planted", "x")}),
         "The update contains an unsafe entry: ../planted."},
        {"link outside", "1.1", with({ArchiveEntry::link("share/drovane/up", "../../..")}),
         "The update contains an unsafe entry: share/drovane/up."},
        {"device", "1.1", with({{"bin/console", ArchiveEntry::Type::characterDevice, 0666, {}, {}}}),
         "The update contains an unsafe entry: bin/console."},
        {"set-user-ID program", "1.1", setUID, "The update contains an unsafe entry: bin/drovane."},
        {"another version", "1.1", test::installFolderEntries("1.2", program("1.2")),
         "The update is not the expected version of Drovane."},
        {"the version written otherwise", "2.0.0", test::installFolderEntries("2.0", program("2.0")),
         "The update is not the expected version of Drovane."},
        {"another product", "1.1", otherIdentifier, "The update is not the expected version of Drovane."},
        {"no program", "1.1", withoutProgram, "The update does not contain Drovane."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh manager for each case, so the failure of one case does not carry into the next.
        useInstallation(InstallLayout(installed));
        readyWith(c.offered, test::makeArchive(c.entries));
        install();
        EXPECT_EQ(manager->state(), UpdateState::failed(QString::fromStdString(c.error)));
        // Each bad archive is refused before the quit is asked for.
        EXPECT_EQ(quit.requests, 0);
        expectUntouched();
        EXPECT_FALSE(fs::exists(planted));
    }
}

TEST_F(UpdateInstallationTest, AnArchiveChangedAfterVerificationIsRefused) {
    readyWith("1.1", release("1.1", program("1.1")));
    // One byte of the kept archive is flipped after it was verified; installing checks it again
    // and fails the signature check.
    Bytes kept = test::readBytes(manager->state().file());
    kept[kept.size() / 2] ^= 0x01;
    test::writeBytes(manager->state().file(), kept);
    install();
    EXPECT_EQ(manager->state(), UpdateState::failed(QString::fromStdString(UpdateError::badSignature().what())));
    expectUntouched();
}

TEST_F(UpdateInstallationTest, AFolderThatCannotBeReplacedIsLeftToTheUser) {
    // A folder that cannot be replaced keeps the state ready, shows the manual install text,
    // reveals the kept archive once and never asks to quit.
    const auto expectManualInstall = [&] {
        const UpdateState ready = manager->state();
        install();
        EXPECT_EQ(manager->state(), ready);
        EXPECT_EQ(manager->message(), QString::fromUtf8(UpdateManager::manualInstallText));
        ASSERT_EQ(reveal.revealed.size(), 1u);
        EXPECT_EQ(reveal.revealed[0], ready.file());
        EXPECT_EQ(quit.requests, 0);
        expectUntouched();
    };
    {
        SCOPED_TRACE("run from a build tree");
        useInstallation(std::nullopt);
        readyWith("1.1", release("1.1", program("1.1")));
        expectManualInstall();
    }
    {
        SCOPED_TRACE("a shared prefix");
        // A file that is not part of the installation makes the folder count as a shared prefix;
        // the snapshot is taken again to include it.
        test::writeBytes(installed / "bin" / "someone-elses-program", toBytes("x"));
        before = test::snapshot(installed);
        reveal.revealed.clear();
        useInstallation(InstallLayout(installed));
        readyWith("1.1", release("1.1", program("1.1")));
        expectManualInstall();
        // The foreign file goes and the snapshot is retaken, so the next case starts from the
        // plain installation.
        fs::remove(installed / "bin" / "someone-elses-program");
        before = test::snapshot(installed);
    }
    {
        SCOPED_TRACE("a folder this user cannot write");
        reveal.revealed.clear();
        useInstallation(InstallLayout(installed));
        readyWith("1.1", release("1.1", program("1.1")));
        test::UnwritableFolder unwritable(applications);
        // Some file systems, or a user who can write anywhere, cannot make the folder unwritable,
        // and then the case is skipped.
        if (!unwritable.isUnwritable()) GTEST_SKIP() << "this file system cannot make a folder unwritable for us";
        expectManualInstall();
    }
}

TEST_F(UpdateInstallationTest, InstallingDoesNothingUnlessReady) {
    manager->installAndRelaunch();
    // In idle no state is emitted at all.
    EXPECT_TRUE(states.empty());
    offer(server.makeRelease("1.1"));
    states.clear();
    // Available is not ready, so installing still emits nothing and asks for no quit.
    manager->installAndRelaunch();
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(quit.requests, 0);
}

TEST_F(UpdateInstallationTest, ANewVersionThatFailsToStartGivesWayToThePreviousOne) {
    // The new version's program records "1.1 failed" and does not start; the helper then puts 1.0
    // back and starts it, which records "1.0".
    readyWith("1.1", release("1.1", test::failingProgram("1.1", record)));
    quit.accept = true;
    install();
    ASSERT_TRUE(test::waitUntil([&] { return recorded("1.1 failed\n1.0\n"); }, processMilliseconds))
        << test::readText(record);
    EXPECT_EQ(InstallLayout(installed).bundle()->version, "1.0");
    EXPECT_TRUE(test::waitUntil([&] { return test::namesIn(applications) == std::vector<std::string>{"Drovane"}; },
                                processMilliseconds));
    // The previous installation returns with all its contents as they were.
    EXPECT_EQ(test::snapshot(installed), before);
}

// The helper on its own, for what the manager cannot arrange.
class SwapHelperTest : public UpdateInstallationTest {
  protected:
    // The staged folder lies beside the installation under a name given here.
    fs::path staged = applications / ".Drovane-update-TEST";
    void SetUp() override {
        UpdateInstallationTest::SetUp();
        test::writeFolder(staged, test::installFolderEntries("1.1", program("1.1")));
    }
};

TEST_F(SwapHelperTest, AProgramThatDoesNotQuitInTimeKeepsItsFolder) {
    // The lock stays held, so the helper gives up after the short wait passed as the last
    // argument.
    SwapHelper::launch(lockFile, InstallLayout(installed), staged, 0.2);
    EXPECT_TRUE(test::waitUntil([&] { return !fs::exists(staged); }, processMilliseconds));
    EXPECT_TRUE(
        test::waitUntil([&] { return test::processesMentioning(installed.string()).empty(); }, processMilliseconds));
    // The lock is dropped only after the helper is gone; nothing started, since the record file
    // was never written.
    running.reset();
    expectUntouched();
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(SwapHelperTest, WhenTheStagedFolderCannotMoveInThePreviousOneReturnsAndStarts) {
    // The staged path given does not exist, so moving it in fails once the lock is dropped.
    SwapHelper::launch(lockFile, InstallLayout(installed), applications / "gone");
    running.reset();
    ASSERT_TRUE(test::waitUntil([&] { return recorded("1.0\n"); }, processMilliseconds)) << test::readText(record);
    // The fixture's staged folder was not given to this helper and is removed before the names are
    // compared.
    fs::remove_all(staged);
    EXPECT_EQ(test::snapshot(installed), before);
    EXPECT_EQ(test::namesIn(applications), std::vector<std::string>{"Drovane"});
}

// Killed at any step, the helper leaves a whole installation in place, and the other version beside it, which the
// next start of the program removes.
TEST_F(SwapHelperTest, AKilledHelperLeavesAWholeInstallationThatTheNextStartTidies) {
    // Kills the helper and reaps it, so it is gone before the next step looks at the folders.
    auto killed = [](SwapHelper& helper) {
        ::kill(helper.processID(), SIGKILL);
        ::waitpid(helper.processID(), nullptr, 0);
    };
    // A new launch whose start must tidy what the killed helper left, leaving only the
    // installation.
    auto startAfterTheCrash = [&] {
        useInstallation(InstallLayout(installed));
        manager->start();
        EXPECT_EQ(test::namesIn(applications), std::vector<std::string>{"Drovane"});
    };

    // While it waits for the program to quit: nothing has changed.
    SwapHelper waiting = SwapHelper::launch(lockFile, InstallLayout(installed), staged);
    // The helper is known to be running once a process names the installed path.
    ASSERT_TRUE(
        test::waitUntil([&] { return !test::processesMentioning(installed.string()).empty(); }, processMilliseconds));
    killed(waiting);
    EXPECT_EQ(test::snapshot(installed), before);
    startAfterTheCrash();
    EXPECT_EQ(test::snapshot(installed), before);

    // After the swap, while it waits for the new version to take the instance lock (this one never does).
    test::writeFolder(
        staged, test::installFolderEntries("1.1", test::lockingProgram("1.1", dir / "own.lock", record, stopFile)));
    const auto next = test::snapshot(staged);
    SwapHelper confirming = SwapHelper::launch(lockFile, InstallLayout(installed), staged);
    // Dropping the lock lets the helper swap the folders and start 1.1, which records its start.
    running.reset();
    ASSERT_TRUE(test::waitUntil([&] { return recorded("1.1\n"); }, processMilliseconds)) << test::readText(record);
    killed(confirming);
    EXPECT_EQ(test::snapshot(installed), next);
    // The staged path now holds the previous 1.0, moved out by the swap.
    EXPECT_EQ(test::snapshot(staged), before) << "the previous version, whole, beside it";
    startAfterTheCrash();
    EXPECT_EQ(test::snapshot(installed), next);
}

// What the helper of earlier versions left when killed: its previous folder beside the new version.
TEST_F(SwapHelperTest, TheNextStartRemovesWhatEarlierHelpersLeft) {
    // A previous folder holding an installation is removed; a folder of the same pattern without
    // one is kept.
    test::writeFolder(applications / "Drovane.previous-4242", test::installFolderEntries("0.9", program("0.9")));
    test::writeFolder(applications / "Drovane.previous-notes", {test::ArchiveEntry::file("keep", "mine")});
    // The fixture's staged folder goes first, so only the earlier leftovers are tested.
    fs::remove_all(staged);
    useInstallation(InstallLayout(installed));
    manager->start();
    EXPECT_EQ(test::namesIn(applications), (std::vector<std::string>{"Drovane", "Drovane.previous-notes"}));
    EXPECT_EQ(test::snapshot(installed), before);
}

// A staged folder deeper than std::filesystem::remove_all can walk.
TEST_F(SwapHelperTest, TheNextStartRemovesAStagedFolderOfAnyDepth) {
    // A chain of 5000 nested folders under the staged path.
    const test::DeepChain deep(staged, 5'000);
    useInstallation(InstallLayout(installed));
    {
        const test::DescriptorLimit desktops(1024);  // the usual limit of a desktop session
        manager->start();
    }
    EXPECT_EQ(test::namesIn(applications), std::vector<std::string>{"Drovane"});
    EXPECT_EQ(test::snapshot(installed), before);
}

TEST_F(SwapHelperTest, RefusesToStartWhileNobodyHoldsTheLock) {
    // Dropping the lock means no running program holds it, and the helper refuses to start.
    running.reset();
    try {
        SwapHelper::launch(lockFile, InstallLayout(installed), staged);
        ADD_FAILURE() << "started";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.kind(), UpdateError::Kind::installFailed);
    }
    // A refused launch leaves the staged folder and the installation as they were.
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_EQ(test::snapshot(installed), before);
}

}  // namespace
}  // namespace drovane
