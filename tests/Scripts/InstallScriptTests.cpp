// scripts/install as a person runs it from a clone (ScriptClone.h), with the set-up and the build stood in for (the
// packages are in place and this build's programs built; the stand-ins write down that they ran) and a build folder
// that has this build's drovane-place and installs this build's programs:
//   - a folder the program would not stay in (the temporary, downloads or cache folder, or one holding other files)
//     is refused with the reason before anything is built or installed;
//   - elsewhere it installs, starts the program under the test's X server, and says what the program reported of its
//     start (its menu entry written, already there, or someone else's left alone), with where its messages go on the
//     last line; a start that ends at once is told with the program's own words;
//   - while the installed copy runs, a second install stops before building;
//   - with no folder it updates the copy installed into a folder the person chose, found from its own record or
//     from the menu entry, and --where names that folder for the removal steps.
// Under root each test runs as an ordinary user, and so does the program it starts.

#include <gtest/gtest.h>

#include <QtGlobal>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppIdentity.h"
#include "AppTest.h"
#include "ScriptClone.h"
#include "Settings/AutostartEntry.h"
#include "Settings/DesktopEntryText.h"
#include "Support/FileContents.h"
#include "Support/OrdinaryUser.h"
#include "Support/ProcessesStarted.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/TempDir.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

std::string lastLineOf(const std::string& text) {
    std::istringstream stream(text);
    std::string last;
    for (std::string line; std::getline(stream, line);) last = line;
    return last;
}

class InstallScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (OrdinaryUser::isOther()) return;
        clone.copy("scripts/install");
        const std::string writeDown = "#!/bin/sh\necho \"${0##*/} $*\" >>\"$(dirname \"$0\")/../ran\"\n";
        clone.writeExecutable("scripts/setup", writeDown);
        clone.writeExecutable("scripts/build", writeDown);
        fs::create_directories(build / "tools");
        fs::copy_file(DROVANE_PLACE, build / "tools/drovane-place");
        ASSERT_TRUE(installThisBuild(thisBuild));
        // What `cmake --install` runs: here, this build's install folder laid out again in the prefix.
        writeBytes(build / "cmake_install.cmake",
                   asBytes("file(INSTALL DESTINATION \"${CMAKE_INSTALL_PREFIX}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS "
                           "FILES \"" +
                           (thisBuild / "bin").string() + "\" \"" + (thisBuild / "share").string() + "\")\n"));
    }

    void TearDown() override {
        for (const fs::path& folder : {defaultFolder(), home() / "apps", home() / ".local/Apps/drovane"})
            for (pid_t pid : processesStartedAs(folder / "bin/drovane")) ::kill(pid, SIGKILL);
    }

    static fs::path home() { return fs::canonical(qEnvironmentVariable("HOME").toStdString()); }
    static fs::path defaultFolder() { return home() / ".local/opt/drovane"; }

    ProgramResult install(const std::vector<std::string>& arguments = {},
                          std::map<std::string, std::string> changes = {}) const {
        std::vector<std::string> command = {(clone / "scripts/install").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        changes.merge(std::map<std::string, std::string>{{"DROVANE_BUILD_DIR", build.string()}});
        return runWithOutput(command, changes);
    }
    std::string ran() const { return readText(clone / "ran"); }
    fs::path log() const { return fs::canonical(build) / "installed-drovane.log"; }

    // Ends the copy of Drovane in `folder` as a logout does, and waits until it has.
    static testing::AssertionResult quit(const fs::path& folder) {
        const std::vector<pid_t> running = processesStartedAs(folder / "bin/drovane");
        if (running.size() != 1) return testing::AssertionFailure() << running.size() << " copies run";
        ::kill(running.front(), SIGTERM);
        if (!waitUntil([&] { return processesStartedAs(folder / "bin/drovane").empty(); }))
            return testing::AssertionFailure() << "still running";
        return testing::AssertionSuccess();
    }

    TempDir place;
    const ScriptClone clone{place / "drovane"};
    const fs::path build = place / "drovane/build";
    const fs::path thisBuild = place / "this build";
};

TEST_F(InstallScriptTest, RefusesAFolderTheProgramWouldNotStayInBeforeBuilding) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const std::string temporary =
        "is in a temporary location (the temporary, cache or downloads folder): Drovane "
        "would warn at every start there and stay out of your desktop's menu.";
    fs::create_directories(home() / "apps");
    writeBytes(home() / "apps/notes.txt", asBytes("mine\n"));
    struct Case {
        fs::path folder;
        std::string reason;
        bool built;  // whether the place was asked for
    };
    const Case cases[] = {
        {home() / "Downloads/drovane-b", temporary, true},
        {fs::path(qEnvironmentVariable("TMPDIR").toStdString()) / "drovane", temporary, true},
        {fs::path(qEnvironmentVariable("XDG_CACHE_HOME").toStdString()) / "drovane", temporary, true},
        {home() / "apps", "holds other files than Drovane's.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        fs::remove(clone / "ran");
        const ProgramResult run = install({c.folder.string()});
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find("install: " + c.folder.string() + " " + c.reason), std::string::npos) << run.output;
        EXPECT_EQ(ran(), c.built ? "setup \nbuild --place\n" : "") << "nothing but the place was built";
        EXPECT_FALSE(fs::exists(c.folder / "bin")) << "nothing was installed";
    }
}

TEST_F(InstallScriptTest, InstallsStartsAndSaysWhatTheProgramReported) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const fs::path program = defaultFolder() / "bin/drovane";
    const fs::path entry = AppIdentity::userDataHome() / "applications" / "com.qorvanti.drovane.desktop";
    const std::string messages = "install: its messages go to " + log().string();

    // The first install puts it into the menu at its start.
    ProgramResult run = install();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(ran(), "setup \nbuild --place\nbuild --program\n");
    EXPECT_NE(run.output.find("install: installed " + program.string() + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("install: started it; it put itself into your desktop's menu (" + entry.string() + ")\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(lastLineOf(run.output), messages);
    EXPECT_EQ(DesktopEntryText::valueOf(readText(entry), "Exec"), AutostartEntry::quotedExecArgument(program.string()));
    EXPECT_NE(readText(log()).find("menu entry written"), std::string::npos);
    EXPECT_EQ(processesStartedAs(program).size(), 1u);

    // While it runs, another install stops before building.
    run = install();
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("install: Drovane is running; quit it first"), std::string::npos) << run.output;
    EXPECT_EQ(ran(), "setup \nbuild --place\nbuild --program\n");
    ASSERT_TRUE(quit(defaultFolder()));

    // Installed again, it finds its entry in place.
    run = install();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("install: started it; it is in your desktop's menu\n"), std::string::npos) << run.output;
    EXPECT_EQ(lastLineOf(run.output), messages);
    ASSERT_TRUE(quit(defaultFolder()));

    // An entry of the person's own by that name stays, and the install says so.
    const std::string theirs = "[Desktop Entry]\nType=Application\nName=My Drovane\nExec=/usr/bin/true\n";
    writeBytes(entry, asBytes(theirs));
    run = install();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("install: started it; it left the menu entry " + entry.string() + " as it is"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readText(entry), theirs);
    ASSERT_TRUE(quit(defaultFolder()));
}

TEST_F(InstallScriptTest, WithoutAFolderUpdatesTheCopyInTheFolderChosenBefore) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // Under ~/.local, a place that lasts although the tests' home lies in the temporary folder.
    const fs::path chosen = home() / ".local/Apps/drovane";
    const fs::path program = chosen / "bin/drovane";
    const fs::path entry = AppIdentity::userDataHome() / "applications" / "com.qorvanti.drovane.desktop";
    const fs::path mark = "share/drovane/update-mark";
    ProgramResult run = install({chosen.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_TRUE(quit(chosen));

    // The update line, `git pull && scripts/install`, with a newer build each time: from the folder the install
    // recorded, then, with a build folder made afresh, from the folder the menu entry starts.
    for (const std::string how : {"where scripts/install put it last", "which your desktop's menu starts"}) {
        SCOPED_TRACE(how);
        if (how.starts_with("which")) fs::remove(build / "installed-folder");
        writeBytes(thisBuild / mark, asBytes(how));
        run = install();
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("install: updating the copy in " + chosen.string() + ", " + how + " "),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("install: installed " + program.string() + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(readText(chosen / mark), how) << "the chosen folder has the new version";
        EXPECT_FALSE(fs::exists(defaultFolder() / mark)) << "no second copy";
        EXPECT_EQ(DesktopEntryText::valueOf(readText(entry), "Exec"),
                  AutostartEntry::quotedExecArgument(program.string()));
        ASSERT_TRUE(quit(chosen));
    }

    // The removal steps find it there, and their line removes it.
    run = install({"--where"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, chosen.string() + "\n");
    std::string removal;  // the removal steps' line that removes the install folder
    std::istringstream steps(sourceText("docs/INSTALLING.md"));
    for (std::string line; std::getline(steps, line);)
        if (line.find("scripts/install --where)") != std::string::npos && line.starts_with("       ")) removal = line;
    ASSERT_FALSE(removal.empty()) << "no line in docs/INSTALLING.md removes the install folder";
    run = runWithOutput({"/bin/bash", "-c", "cd \"$0\" && " + removal, clone.root().string()},
                        {{"DROVANE_BUILD_DIR", build.string()}});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(fs::exists(chosen)) << removal;
    run = install({"--where"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.output, "install: found no installed copy of Drovane\n");
}

TEST_F(InstallScriptTest, SaysSoWhenTheProgramEndsAtOnce) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // A display nobody serves: the program says so and ends.
    const ProgramResult run = install({}, {{"DISPLAY", ":65000"}});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.output.find("started it"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("install: it ended at once, saying:\n  drovane: "), std::string::npos) << run.output;
    EXPECT_EQ(lastLineOf(run.output), "install: its messages are in " + log().string());
    EXPECT_TRUE(processesStartedAs(defaultFolder() / "bin/drovane").empty());
}

}  // namespace
}  // namespace drovane::test
