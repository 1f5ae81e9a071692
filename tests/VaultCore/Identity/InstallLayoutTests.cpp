// The install folder: found from the running program's path, its bundle.json read, and replaceable only when it
// holds an installation and nothing else; and the instance lock that tells when the program has ended.

#include <gtest/gtest.h>

#include <optional>

#include "Platform/InstallLayout.h"
#include "Platform/InstanceLock.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "VaultError.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so a deep path can be written in one call.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    test::writeBytes(path, toBytes(text));
}

// bin/drovane (a copy of the probe), bin/drovane-host and a bundle.json of `version` in `folder`.
void makeInstallation(const fs::path& folder, const std::string& version) {
    // The probe is copied, not linked, so it locates the installation from its own path; the host
    // is an empty file and bundle.json names the given version.
    fs::create_directories(folder / "bin");
    fs::copy_file(INSTALL_LAYOUT_PROBE, folder / "bin" / "drovane");
    writeText(folder / "bin" / "drovane-host", "");
    writeText(folder / "share" / "drovane" / "bundle.json",
              R"({"identifier": "com.qorvanti.drovane", "version": ")" + version + "\"}");
}

// What InstallLayoutProbe prints when run as `program`.
std::string probe(const fs::path& program) { return test::runProgram({program.string()}).output; }

std::string probeOutput(const std::string& folder, const std::string& version, const fs::path& host,
                        const std::string& resources) {
    // Mirrors the probe's four newline-terminated lines: install folder, bundle version, host path
    // and resources folder.
    return folder + "\n" + version + "\n" + host.string() + "\n" + resources + "\n";
}

TEST(InstallLayout, TheRunningProgramFindsItsPartsAlsoThroughALink) {
    test::TempDir dir;
    const fs::path installed = dir / "opt" / "Drovane";
    makeInstallation(installed, "1.4.2");
    fs::create_directories(dir / "home" / "bin");
    fs::create_symlink(installed / "bin" / "drovane", dir / "home" / "bin" / "drovane");
    fs::create_directories(dir / "build");
    fs::copy_file(INSTALL_LAYOUT_PROBE, dir / "build" / "drovane");

    const std::string resources = (installed / "share" / "drovane").string();
    // Run directly and through the symlink, the program must report the same installation, so the
    // link is resolved to its target before bin/ is looked for.
    const std::string expected = probeOutput(installed.string(), "1.4.2", installed / "bin" / "drovane-host", resources);
    EXPECT_EQ(probe(installed / "bin" / "drovane"), expected);
    EXPECT_EQ(probe(dir / "home" / "bin" / "drovane"), expected);
    // A copy outside any installation still reports a host path beside itself.
    EXPECT_EQ(probe(dir / "build" / "drovane"), probeOutput("none", "none", dir / "build" / "drovane-host", "none"))
        << "not in bin/ and no share/drovane beside it";
    fs::remove(installed / "share" / "drovane" / "bundle.json");
    EXPECT_EQ(probe(installed / "bin" / "drovane"),
              probeOutput("none", "none", installed / "bin" / "drovane-host", resources))
        << "no bundle.json: not an install folder, but its parts are still found";
}

TEST(InstallLayout, ReadsBundleJsonOnlyWhenBothMembersAreText) {
    const struct {
        const char* text;
        std::optional<InstallLayout::Bundle> bundle;
    } cases[] = {
        {R"({"identifier": "com.qorvanti.drovane", "version": "2.0"})", {{"com.qorvanti.drovane", "2.0"}}},
        {R"({"version": "2.0.0", "identifier": "x", "extension": "extension"})", {{"x", "2.0.0"}}},
        {R"({"identifier": "com.qorvanti.drovane", "version": 2})", std::nullopt},
        {R"({"identifier": "com.qorvanti.drovane"})", std::nullopt},
        {R"(["com.qorvanti.drovane", "2.0"])", std::nullopt},
        {"not json", std::nullopt},
    };
    // Each case gets a fresh folder. A bundle is read only when identifier and version are both
    // strings, and extra members are ignored. A numeric version, a missing member, an array or
    // invalid JSON each give nullopt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        const InstallLayout layout(dir.path());
        writeText(layout.bundleFile(), c.text);
        const auto bundle = layout.bundle();
        ASSERT_EQ(bundle.has_value(), c.bundle.has_value());
        if (!bundle) continue;
        EXPECT_EQ(bundle->identifier, c.bundle->identifier);
        EXPECT_EQ(bundle->version, c.bundle->version);
    }
    test::TempDir empty;
    // A folder with no bundle.json gives nullopt rather than throwing.
    EXPECT_FALSE(InstallLayout(empty.path()).bundle()) << "missing";
}

TEST(InstallLayout, IsReplaceableOnlyWhenItHoldsAnInstallationAndNothingElse) {
    const struct {
        const char* what;
        const char* extra;  // a file added below the install folder
        bool replaceable;
    } cases[] = {
        {"an installation", nullptr, true},
        {"with the extension", "share/drovane/extension/manifest.json", true},
        {"with its menu entry", "share/applications/com.qorvanti.drovane.desktop", true},
        {"with its icon", "share/icons/hicolor/scalable/apps/com.qorvanti.drovane.svg", true},
        {"with another icon", "share/icons/hicolor/scalable/apps/other.svg", false},
        {"with another icon size", "share/icons/hicolor/48x48/apps/other.png", false},
        {"a shared prefix with other programs", "bin/other", false},
        {"a shared prefix with libraries", "lib/libother.so", false},
        {"a shared prefix with other data", "share/applications/other.desktop", false},
    };
    // Each case adds one file to a fresh installation. The program's own extension, menu entry and
    // icon keep it replaceable, while any file of another program marks a shared prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path installed = dir / "Drovane";
        makeInstallation(installed, "1.0");
        if (c.extra) writeText(installed / c.extra, "");
        EXPECT_EQ(InstallLayout(installed).isReplaceable(), c.replaceable);
    }
}

TEST(InstanceLock, OneHolderAtATimeAndNoChildInheritsIt) {
    test::TempDir dir;
    const fs::path path = dir / "instance.lock";
    std::optional<InstanceLock> first = InstanceLock::tryAcquire(path);
    ASSERT_TRUE(first);
    // The lock file is created with mode 0600.
    EXPECT_EQ(test::modeOf(path), 0600u);
    // A second open in the same process also fails, so the lock conflicts per open file, not per
    // process.
    EXPECT_FALSE(InstanceLock::tryAcquire(path)) << "another open file of the same process";
    // flock -n exits with status 1 when it cannot take the lock at once, so another process sees
    // the lock as held.
    EXPECT_EQ(test::runProgram({"flock", "-n", path.string(), "true"}).exitStatus, 1) << "another process";
    // Listing the child shell's open descriptors must not show the lock file, so the descriptor
    // does not survive exec.
    EXPECT_EQ(test::runProgram({"sh", "-c", "ls -l /proc/$$/fd/"}).output.find(path.string()), std::string::npos)
        << "a child holds no descriptor of the lock";

    // Dropping the optional releases the lock, after which both another process and a new acquire
    // succeed.
    first.reset();
    EXPECT_EQ(test::runProgram({"flock", "-n", path.string(), "true"}).exitStatus, 0);
    EXPECT_TRUE(InstanceLock::tryAcquire(path));
}

TEST(InstanceLock, AFolderThatCannotHoldTheLockIsAnError) {
    test::TempDir dir;
    // A missing parent folder is thrown as an error, which keeps nullopt meaning only that another
    // holder has the lock.
    EXPECT_THROW(InstanceLock::tryAcquire(dir / "missing" / "instance.lock"), VaultError);
}

}  // namespace
}  // namespace drovane
