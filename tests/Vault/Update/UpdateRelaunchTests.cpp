// The whole road with the real programs: drovane 1.0, installed by `cmake --install` in a temporary prefix, is
// replaced by a 1.1 that scripts/make-release signed, and the relaunched program reports 1.1.
//
// This test process plays the running 1.0 (it holds the instance lock and its update manager installs); the
// relaunched program is the real drovane of this build under the test's X server. What it reports is what it stores
// as "lastRunVersion" at start, which it reads from the bundle.json of the folder it runs from (/proc/self/exe).
// Under root, the test runs as an ordinary user, and so do the programs it starts.

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

#include "AppIdentity.h"
#include "Platform/InstanceLock.h"
#include "Platform/UserDefaults.h"
#include "ReleaseFixtures.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/OrdinaryUser.h"
#include "Support/ProcessesStarted.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/RunProgram.h"
#include "UpdateRig.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

using Kind = UpdateState::Kind;
using test::UpdateRig;
namespace fs = std::filesystem;

constexpr int startMilliseconds = 20000;  // the longest the helper and the new program may take to come up

void setVersion(const fs::path& installFolder, const std::string& version) {
    test::writeBytes(InstallLayout(installFolder).bundleFile(),
                     toBytes(R"({"identifier": "com.qorvanti.drovane", "version": ")" + version + "\"}\n"));
}

class UpdateRelaunchTest : public ::testing::Test, public UpdateRig {
  protected:
    // The XDG folders of this process, and so of the programs it starts, lie in the test's folder.
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            fs::create_directories(dir / name);
            environment.set(name, (dir / name).string());
        }
        // Installed where a person keeps programs: from the temporary folder the program would warn at each start.
        environment.set("HOME", (dir / "home").string());
    }

    test::EnvironmentGuard environment;
    fs::path installed = dir / "home" / ".local" / "opt" / "Drovane";

    void TearDown() override {
        // The relaunched program is ours to end, before its folders go: it writes its preferences as it quits.
        for (pid_t pid : test::processesStartedAs(installed / "bin" / "drovane")) ::kill(pid, SIGTERM);
        test::waitUntil([&] { return test::processesStartedAs(installed / "bin" / "drovane").empty(); },
                        startMilliseconds);
    }
};

TEST_F(UpdateRelaunchTest, AnInstalledVersionIsReplacedByTheSignedNextOneWhichThenRuns) {
    // The test plays the running program, so the updated program runs as whoever runs the test.
    if (test::OrdinaryUser::isOther()) return test::runThisTestAsOrdinaryUserWithThisBuild();
    // 1.0 installed as `cmake --install` lays it out.
    ASSERT_TRUE(test::installThisBuild(installed));
    EXPECT_EQ(test::namesIn(installed), (std::vector<std::string>{"bin", "share"}));
    EXPECT_EQ(test::namesIn(installed / "bin"), (std::vector<std::string>{"drovane", "drovane-host"}));
    ASSERT_TRUE(InstallLayout(installed).bundle());
    EXPECT_EQ(InstallLayout(installed).bundle()->identifier, AppIdentity::bundleID);
    setVersion(installed, "1.0");

    // 1.1: the same programs with the next version, made into a signed release.
    const fs::path next = dir / "build-1.1" / "Drovane";
    fs::create_directories(next.parent_path());
    fs::copy(installed, next, fs::copy_options::recursive);
    setVersion(next, "1.1");
    const fs::path key = dir / "release-key.pem";
    ASSERT_EQ(test::runProgram({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key.string()}).exitStatus, 0);
    environment.set("XZ_OPT", "-1");
    const auto made = test::runProgram({DROVANE_MAKE_RELEASE, "--key", key.string(), "--prefix", next.string(), "--out",
                                        (dir / "release").string(), "--notes", "Faster \"sync\"."});
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    const size_t keyAt = made.output.find("public key: ");
    ASSERT_NE(keyAt, std::string::npos) << made.output;
    const std::string publicKey = made.output.substr(keyAt + 12, 44);

    // The update server offers it; the running 1.0 downloads and verifies it with the release key.
    server.answer("/api/update",
                  test::LoopbackHTTPServer::response(200, test::readText(dir / "release" / "Drovane-1.1.json"),
                                                     {{"Content-Type", "application/json"}}));
    server.answer("/download/Drovane-1.1.tar.xz",
                  test::LoopbackHTTPServer::response(200, test::readText(dir / "release" / "Drovane-1.1.tar.xz")));
    AppIdentity::ensureDirectory(AppIdentity::supportDirectory());
    std::optional<InstanceLock> running = InstanceLock::tryAcquire(AppIdentity::instanceLockURL());
    ASSERT_TRUE(running);
    makeManager("1.0", publicKey, InstallLayout::containing(installed / "bin" / "drovane"),
                AppIdentity::instanceLockURL());
    manager->check(true);
    runBackground();
    ASSERT_TRUE(manager->state().is(Kind::available)) << testing::PrintToString(manager->state());
    EXPECT_EQ(manager->state().offer()->notes, "Faster \"sync\".");
    manager->download();
    runBackground();
    ASSERT_TRUE(manager->state().is(Kind::ready)) << testing::PrintToString(manager->state());

    // What the 1.0 program stored when it ran.
    const fs::path defaults = AppIdentity::configDirectory() / "defaults.json";
    UserDefaults(defaults).set("lastRunVersion", "1.0");

    // Installing: the program "quits" by letting go of its lock.
    quit.accept = true;
    quit.onAccept = [&] { running.reset(); };
    manager->installAndRelaunch();
    runBackground();
    ASSERT_EQ(manager->state(), UpdateState::installing());

    ASSERT_TRUE(
        test::waitUntil([&] { return UserDefaults(defaults).string("lastRunVersion") == "1.1"; }, startMilliseconds))
        << "the relaunched program reports " << UserDefaults(defaults).string("lastRunVersion").value_or("nothing");
    EXPECT_EQ(test::processesStartedAs(installed / "bin" / "drovane").size(), 1u);
    EXPECT_EQ(InstallLayout(installed).bundle()->version, "1.1");
    EXPECT_EQ(test::readBytes(installed / "bin" / "drovane"), test::readBytes(next / "bin" / "drovane"));
    // The previous folder goes once the new program is up; nothing else is left beside the installation.
    EXPECT_TRUE(
        test::waitUntil([&] { return test::namesIn(installed.parent_path()) == std::vector<std::string>{"Drovane"}; },
                        startMilliseconds))
        << testing::PrintToString(test::namesIn(installed.parent_path()));
    // The new program holds the lock, so a second start ends at once.
    EXPECT_FALSE(InstanceLock::tryAcquire(AppIdentity::instanceLockURL()));
}

}  // namespace
}  // namespace drovane
