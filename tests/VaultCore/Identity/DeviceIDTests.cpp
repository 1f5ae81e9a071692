/*
 * Checks the stored device identifier. The first read generates a UUID and saves it under a fixed
 * key in a JSON defaults file, and later reads and fresh readers return the same value. Stored
 * values that are not UUIDs get replaced, while valid lower-case ones are kept exactly as written.
 * Process tests run a separate probe with a controlled environment to show that the identifier
 * survives across processes. They also check that it lands, with mode 0600, in the config folder
 * chosen from HOME or XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/UserDefaults.h"
#include "Store/DeviceID.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"

using namespace drovane;
using nlohmann::json;
namespace fs = std::filesystem;
using test::readText;

namespace {

struct ProbeOutput {
    int status = -1;
    std::vector<std::string> lines;
};

// Runs the identity probe as its own process with exactly the given environment; collects its output lines.
ProbeOutput runProbe(const std::vector<std::string>& environment) {
    test::ProgramResult run = test::runProgram({IDENTITY_PROBE}, environment);
    ProbeOutput result;
    result.status = run.exitStatus;
    std::istringstream lines(run.output);
    // Splitting on newlines gives one entry per printed value: identifier, support folder, socket
    // path and config folder.
    for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
    return result;
}

class DeviceIDTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    fs::path file = dir / "defaults.json";
    UserDefaults defaults{file};
};

}  // namespace

TEST_F(DeviceIDTest, FirstReadMakesAndStoresAnIdentifierThatLaterReadsReturn) {
    UUID first = DeviceID::current(defaults);
    EXPECT_EQ(json::parse(readText(file))[std::string(DeviceID::defaultsKey)], first.uuidString());
    EXPECT_EQ(DeviceID::current(defaults), first);
    // A separate UserDefaults on the same file sees the value, so it was written to disk and not
    // only held in memory.
    EXPECT_EQ(DeviceID::current(*std::make_unique<UserDefaults>(file)), first);
}

TEST_F(DeviceIDTest, ReplacesAStoredValueThatIsNoUUID) {
    // The last string is one hex digit short of a UUID, so a near-miss is replaced like any other
    // invalid value.
    const json invalid[] = {"not a uuid", "", 42, true, json::array({1}), "0F0E0D0C-0B0A-0908-0706-05040302010"};
    for (const json& value : invalid) {
        defaults.set(DeviceID::defaultsKey, value);
        UUID fresh = DeviceID::current(defaults);
        // The replacement is stored, and the next read returns it unchanged.
        EXPECT_EQ(defaults.string(DeviceID::defaultsKey), fresh.uuidString()) << value;
        EXPECT_EQ(DeviceID::current(defaults), fresh) << value;
    }
}

TEST_F(DeviceIDTest, AcceptsALowerCaseIdentifierWithoutRewritingIt) {
    const std::string lower = "0f0e0d0c-0b0a-4908-8706-050403020100";
    defaults.set(DeviceID::defaultsKey, lower);
    std::string before = readText(file);
    EXPECT_EQ(DeviceID::current(defaults), *UUID::parse(lower));
    // The file is byte-identical afterwards, so a valid identifier is not rewritten into another
    // form.
    EXPECT_EQ(readText(file), before);
}

TEST(DeviceIDProcess, SurvivesTwoProcessesWithHomeInATemporaryFolder) {
    test::TempDir home;
    std::vector<std::string> environment = {"HOME=" + home.path().string()};

    ProbeOutput first = runProbe(environment);
    ProbeOutput second = runProbe(environment);

    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(first.lines.size(), 4u);
    ASSERT_EQ(second.lines.size(), 4u);
    EXPECT_TRUE(UUID::parse(first.lines[0]));
    // The second process reads the first one's identifier instead of making a new one.
    EXPECT_EQ(second.lines[0], first.lines[0]);
    EXPECT_EQ(first.lines[1], (home / ".local/share/Drovane").string());
    EXPECT_EQ(first.lines[2], (home / ".local/share/Drovane/bridge.sock").string());

    fs::path stored = home / ".config/com.qorvanti.drovane/defaults.json";
    EXPECT_EQ(json::parse(readText(stored))[std::string(DeviceID::defaultsKey)], first.lines[0]);
    struct stat st {};
    ASSERT_EQ(::stat(stored.c_str(), &st), 0);
    // Masking with 07777 keeps the special bits as well, so any extra bit fails the check, not
    // just group or other access.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(DeviceIDProcess, FollowsXDGConfigHome) {
    test::TempDir home;
    fs::path config = home / "elsewhere";
    ProbeOutput run = runProbe({"HOME=" + (home / "unused").string(), "XDG_CONFIG_HOME=" + config.string()});
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(json::parse(readText(config / "com.qorvanti.drovane/defaults.json"))[std::string(DeviceID::defaultsKey)],
              run.lines[0]);
    // With XDG_CONFIG_HOME set, the config goes there, and the unused HOME folder is never
    // created.
    EXPECT_FALSE(fs::exists(home / "unused"));
}
