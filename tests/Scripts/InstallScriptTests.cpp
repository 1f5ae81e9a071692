// scripts/install as a person runs it from a clone (ScriptClone.h), with the set-up and the build stood in for (the
// packages are in place and this build's programs built; the stand-ins write down that they ran) and a build folder
// that has this build's drovane-place and drovane-exchange and installs this build's programs:
//   - a folder the program would not stay in (the temporary, downloads or cache folder, or one holding other files),
//     or a copy the person may not replace (the folder above, its folder or a folder in it not theirs to write, of
//     their own or root's), is refused with the reason before anything is built or installed, the copy's refusal
//     before anything else is said, naming each such folder and what lets the person through, which then does;
//   - installs and removals of a copy take turns: a second install waits, saying so, before it sets up anything, and
//     a removal refuses while an install runs;
//   - elsewhere it installs, starts the program under the test's X server, and says what the program reported of its
//     start (its menu entry written, already there, or someone else's left alone), with where its messages go on the
//     last line; a start that ends at once is told with the program's own words;
//   - while the installed copy runs, a second install stops before building;
//   - with no folder it updates the copy installed into a folder the person chose, found from its own record or
//     from the menu entry, --where names that folder, and the removal steps' line removes it; an update leaves
//     exactly the new build's files, those made within a second of the installed ones too, and one that fails or is
//     killed part way leaves the copy as it was; a failed set-up or build says last that the copy is as it was (or
//     that nothing was installed), and a failed install straight into a folder what it may hold;
//   - a prefix shared with other programs (~/.local) or holding the person's data is never taken as Drovane's own:
//     the install and --where refuse it, named or found;
//   - a copy `cmake --install --prefix ~/.local` laid out is found without a record or menu entry, and refused so;
//   - this build's `cmake --install` lists what it laid out (share/drovane/installed-files), and scripts/uninstall
//     removes exactly that from a shared prefix and from a folder of its own, with the folders the install made and
//     the program's own menu and start-at-login entries and browser manifests for that copy, and the folders the
//     program made for them, never another copy's manifest nor the person's data; it leaves and names a file changed
//     since, what lies behind a symbolic link (a folder too), what lies outside the folder or the install's layout
//     (by the path it reaches), a path inside it that a line names by way of "..", a manifest it cannot read, and
//     what the list names with the vaults and settings;
//   - what a killed update left beside the copy goes with the copy's removal, which then leaves the home as it was;
//     the next install and the removal take only such folders of the person's, left by an install of that copy and
//     used by no install now running (an install holds its stage's lock), and the removal names the others named so,
//     also once the copy is gone; an earlier version that cannot be removed after the update's swap is named as such
//     by the update, the next install and every removal, which fails until it can take it;
//   - a folder above the copy that its install made and its removal leaves (it holds more) is named, and goes with
//     the removal of a copy installed there later;
//   - the copy scripts/run starts from the build folder loses its browser and start-at-login entries to the removal
//     steps' line, its build kept; an installed copy started after it takes those entries over, and its removal
//     leaves the home as it was, but for the program's data and settings.
// Under root each test runs as an ordinary user, and so does the program it starts (the list's test runs as it is).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppIdentity.h"
#include "AppTest.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "Bytes.h"
#include "Crypto/Hash.h"
#include "Platform/InstallLayout.h"
#include "ScriptClone.h"
#include "Session/Workspace.h"
#include "Settings/AutostartEntry.h"
#include "Settings/DesktopEntryText.h"
#include "Shell/DesktopMenuEntry.h"
#include "Shell/EntryFolders.h"
#include "Support/BackgroundProgram.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/OrdinaryUser.h"
#include "Support/ProcessesStarted.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/TempDir.h"
#include "UUID.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

// The line of docs/INSTALLING.md's removal steps that runs `command` in the clone, as written there; empty when none.
std::string removalStep(const std::string& command) {
    std::istringstream steps(sourceText("docs/INSTALLING.md"));
    for (std::string line; std::getline(steps, line);)
        if (line.starts_with("       ") && line.substr(line.find_first_not_of(' ')) == command) return line;
    return "";
}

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
        for (const char* script :
             {"scripts/install", "scripts/uninstall", "scripts/lib/install-folder", "scripts/lib/read-json.js"})
            clone.copy(script);
        // The set-up and the build write down that they ran; the one FAIL names ("build --program", say) fails.
        const std::string writeDown =
            "#!/bin/sh\necho \"${0##*/} $*\" >>\"$(dirname \"$0\")/../ran\"\n"
            "[ \"${FAIL:-}\" != \"${0##*/} $*\" ] || { echo \"$FAILS_SAYING\" >&2; exit 1; }\n";
        clone.writeExecutable("scripts/setup", writeDown);
        clone.writeExecutable("scripts/build", writeDown);
        fs::create_directories(build / "tools");
        fs::copy_file(DROVANE_PLACE, build / "tools/drovane-place");
        fs::copy_file(DROVANE_EXCHANGE, build / "tools/drovane-exchange");
        ASSERT_TRUE(installThisBuild(thisBuild));
        fs::remove(thisBuild / "share/drovane/installed-files");
        // What `cmake --install` runs: here, this build's install folder laid out again in the prefix, between the
        // two steps of the install's list as the build's own install script takes them, with what a test puts in
        // the build folder's fault.cmake (a failure, say) after the files, when there is one.
        const std::string manifest =
            (fs::path(DROVANE_TEST_SOURCE_DIR).parent_path() / "src/Vault/InstallManifest.cmake").string();
        writeBytes(build / "cmake_install.cmake",
                   asBytes("set(DROVANE_MANIFEST_STEP begin)\ninclude(\"" + manifest +
                           "\")\nfile(INSTALL DESTINATION \"${CMAKE_INSTALL_PREFIX}\" TYPE DIRECTORY "
                           "USE_SOURCE_PERMISSIONS FILES \"" +
                           (thisBuild / "bin").string() + "\" \"" + (thisBuild / "share").string() + "\")\ninclude(\"" +
                           (build / "fault.cmake").string() +
                           "\" OPTIONAL)\nset(DROVANE_MANIFEST_STEP end)\ninclude(\"" + manifest + "\")\n"));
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
    // `cmake --install` of the build folder into `prefix`, as the install folder's page offers it.
    ProgramResult cmakeInstall(const fs::path& prefix) const {
        return runWithOutput({"cmake", "--install", build.string(), "--prefix", prefix.string()});
    }
    ProgramResult uninstall(const std::vector<std::string>& arguments = {}) const {
        std::vector<std::string> command = {(clone / "scripts/uninstall").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runWithOutput(command, {{"DROVANE_BUILD_DIR", build.string()}});
    }
    std::string ran() const { return fs::exists(clone / "ran") ? readText(clone / "ran") : ""; }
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
    // A copy in a folder of its own in a folder the person may not write (made for them, say).
    const fs::path locked = home() / "locked";
    ASSERT_EQ(cmakeInstall(locked / "drovane").exitStatus, 0);
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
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
        {locked / "drovane",
         "holds a copy of Drovane that this install cannot replace: an update puts the new version beside it, in " +
             locked.string() + ", and then in its place, and removes the earlier version with all it holds, but " +
             locked.string() + " is not yours to write. Make " + locked.string() + " yours to write (chmod u+wx " +
             locked.string() + "), or install elsewhere",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        fs::remove(clone / "ran");
        const ProgramResult run = install({c.folder.string()});
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find("install: " + c.folder.string() + " " + c.reason), std::string::npos) << run.output;
        EXPECT_EQ(ran(), c.built ? "setup \nbuild --tools\n" : "") << "nothing but the place was built";
        EXPECT_EQ(fs::exists(c.folder / "bin"), c.folder == locked / "drovane") << "nothing was installed";
    }
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

// What the install says of a copy it cannot replace: the folders that stand in the way, and what lets the person
// through.
std::string cannotReplace(const fs::path& folder, const std::string& blocked, const std::string& fix) {
    return "install: " + folder.string() +
           " holds a copy of Drovane that this install cannot replace: an update puts the new version beside it, in " +
           folder.parent_path().string() +
           ", and then in its place, and removes the earlier version with all it "
           "holds, but " +
           blocked + " not yours to write. " + fix +
           ", or install elsewhere: scripts/install FOLDER, with a FOLDER in a folder of yours (then "
           "scripts/uninstall " +
           folder.string() + " removes this copy).\n";
}

// Names the copies of root's that the test, run as the ordinary user, meets.
constexpr const char* rootsCopies = "DROVANE_TEST_ROOTS_COPIES";

TEST_F(InstallScriptTest, RefusesACopyItCannotReplaceBeforeItSaysItUpdatesAndNamesTheFix) {
    if (OrdinaryUser::isOther()) {
        // Under root, copies only root can make: one of the person's holding a folder of root's (as a `sudo cmake
        // --install` over it leaves), and one of root's in a folder of the person's.
        const TempDir roots;
        const fs::path theirs = roots / "apps/drovane", rootsOwn = roots / "opt/drovane";
        ASSERT_TRUE(installThisBuild(theirs));
        ASSERT_TRUE(installThisBuild(rootsOwn));
        OrdinaryUser::give(roots / "apps", roots.path());
        OrdinaryUser::give(roots / "opt", roots.path());
        for (const fs::path& folder : {theirs / "share/icons", rootsOwn})
            for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder))
                ASSERT_EQ(::lchown(item.path().c_str(), 0, 0), 0);
        ASSERT_EQ(::lchown((theirs / "share/icons").c_str(), 0, 0), 0);
        ASSERT_EQ(::lchown(rootsOwn.c_str(), 0, 0), 0);
        EnvironmentGuard environment;
        environment.set(rootsCopies, fs::canonical(theirs).string() + "\n" + fs::canonical(rootsOwn).string());
        return runThisTestAsOrdinaryUserWithThisBuild();
    }
    // A copy in a folder of its own under ~/.local (a place that lasts, although the test's home lies in the temporary
    // folder) that the person took rights from: the folder above, the copy's folder, a folder in it. Each is refused
    // before anything is said or built, named, or found where the install put it last; the command the refusal gives
    // lets the update through.
    const fs::path folder = home() / ".local/Apps/drovane", above = folder.parent_path();
    ASSERT_EQ(cmakeInstall(folder).exitStatus, 0);
    const std::string user = ::getpwuid(::geteuid())->pw_name;
    struct Case {
        const char* name;
        fs::path folder;    // the copy
        fs::path readOnly;  // what the person made read-only; nothing for a copy of root's
        std::string said;   // all the install says
        bool theirs;        // whether the person can follow the advice
    };
    std::vector<Case> cases = {
        {"the folder above", folder, above,
         cannotReplace(folder, above.string() + " is",
                       "Make " + above.string() + " yours to write (chmod u+wx " + above.string() + ")"),
         true},
        {"the folder itself", folder, folder,
         cannotReplace(folder, folder.string() + " is",
                       "Make " + folder.string() + " yours to write (chmod -R u+rwX " + folder.string() + ")"),
         true},
        {"a folder in it", folder, folder / "bin",
         cannotReplace(folder, (folder / "bin").string() + " is",
                       "Make " + (folder / "bin").string() + " yours to write (chmod -R u+rwX " +
                           (folder / "bin").string() + ")"),
         true},
    };
    if (const char* roots = std::getenv(rootsCopies)) {
        std::istringstream copies(roots);
        fs::path theirs, rootsOwn;
        copies >> theirs >> rootsOwn;
        cases.push_back(
            {"a folder of root's in it",
             theirs,
             {},
             cannotReplace(theirs, (theirs / "share/icons").string() + " (root's) is",
                           "Have root give " + (theirs / "share/icons").string() + " to you (sudo chown -R " + user +
                               " " + (theirs / "share/icons").string() + ")"),
             false});
        cases.push_back({"a copy of root's",
                         rootsOwn,
                         {},
                         "install: " + rootsOwn.string() +
                             " holds a copy of Drovane that is not yours to replace: " + rootsOwn.string() +
                             " is not yours to write. Update it as it was installed (with sudo cmake --install, "
                             "say), or install elsewhere: scripts/install FOLDER, with a FOLDER in a folder of yours "
                             "(then scripts/uninstall " +
                             rootsOwn.string() + " removes this copy).\n",
                         false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.readOnly.empty())
            fs::permissions(c.readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        for (const bool named : {true, false}) {
            SCOPED_TRACE(named ? "named" : "found");
            fs::remove(clone / "ran");
            fs::remove(build / "installed-folder");
            if (!named) writeBytes(build / "installed-folder", asBytes(c.folder.string() + "\n"));
            const ProgramResult run = install(
                named ? std::vector<std::string>{c.folder.string()} : std::vector<std::string>{}, {{"DISPLAY", ""}});
            EXPECT_EQ(run.exitStatus, 1) << run.output;
            EXPECT_EQ(run.output, c.said) << "nothing said before it";
            EXPECT_EQ(ran(), "") << "nothing was set up or built";
        }
        if (!c.theirs) continue;
        // The command the refusal gives, as the person runs it; then the update goes through, and leaves nothing
        // beside the copy.
        const size_t open = c.said.find("(chmod "), close = c.said.find(')', open);
        ASSERT_NE(open, std::string::npos);
        const ProgramResult fix = runProgram({"/bin/sh", "-c", c.said.substr(open + 1, close - open - 1)});
        ASSERT_EQ(fix.exitStatus, 0) << fix.output;
        const ProgramResult run = install({}, {{"DISPLAY", ""}});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("install: installed " + (c.folder / "bin/drovane").string() + "\n"),
                  std::string::npos)
            << run.output;
        const std::vector<fs::directory_entry> beside{fs::directory_iterator(above), fs::directory_iterator()};
        EXPECT_EQ(beside.size(), 1u) << "nothing but the copy in " << above;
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
    EXPECT_EQ(ran(), "setup \nbuild --tools\nbuild --program\n");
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
    EXPECT_EQ(ran(), "setup \nbuild --tools\nbuild --program\n");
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
    const bool localWasThere = fs::is_directory(home() / ".local");
    // The folders the program makes for its menu entry and icon when they are missing.
    const fs::path menus = AppIdentity::userDataHome() / "applications", icons = AppIdentity::userDataHome() / "icons";
    const bool menusWereThere = fs::is_directory(menus), iconsWereThere = fs::is_directory(icons);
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

    // --where names it, and the removal steps' line removes it: the folder, ~/.local/Apps that the install made
    // for it, the menu entry and icon the program wrote and the folders it made for them; ~/.local stays when it was
    // there before.
    run = install({"--where"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, chosen.string() + "\n");
    const std::string removal = removalStep("scripts/uninstall");
    ASSERT_FALSE(removal.empty()) << "no line in docs/INSTALLING.md removes the program";
    run = runWithOutput({"/bin/bash", "-c", "cd \"$0\" && " + removal, clone.root().string()},
                        {{"DROVANE_BUILD_DIR", build.string()}});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(fs::exists(chosen.parent_path())) << removal << "\n" << run.output;
    EXPECT_EQ(fs::is_directory(home() / ".local"), localWasThere);
    EXPECT_FALSE(fs::exists(entry)) << run.output;
    EXPECT_FALSE(fs::exists(icons / "hicolor/scalable/apps/com.qorvanti.drovane.svg"));
    EXPECT_EQ(fs::is_directory(menus), menusWereThere) << run.output;
    EXPECT_EQ(fs::is_directory(icons), iconsWereThere) << run.output;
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

// The build's own `cmake --install`, as a person runs it: its list names every file it laid out with its SHA-256, the
// folders it made and the missing folder above the install folder; installed again over it, the same; staged under
// DESTDIR, the files alone.
TEST(InstallManifest, TheBuildsInstallListsWhatItLaidOut) {
    const TempDir place;
    const fs::path above = place / "Apps (new)";
    const fs::path prefix = above / "drovane";
    const auto cmakeInstall = [](const fs::path& into, const std::map<std::string, std::string>& changes = {}) {
        return runWithOutput({DROVANE_CMAKE, "--install", DROVANE_BINARY_DIR, "--prefix", into.string()}, changes);
    };
    const auto listed = [](const fs::path& folder) {
        std::set<std::string> lines;
        std::istringstream list(readText(folder / "share/drovane/installed-files"));
        for (std::string line; std::getline(list, line);)
            if (!line.starts_with("#")) lines.insert(line);
        return lines;
    };
    // What the list says of `folder` as it lies now.
    const auto laidOut = [](const fs::path& folder, bool withFolders) {
        std::set<std::string> lines;
        for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
            const std::string relative = item.path().lexically_relative(folder).string();
            if (relative == "share/drovane/installed-files") continue;
            if (!item.is_directory())
                lines.insert("file " + hexEncode(Hash::sha256(readBytes(item.path()))) + " " + relative);
            else if (withFolders)
                lines.insert("folder " + relative);
        }
        if (withFolders) lines.insert("folder .");
        return lines;
    };

    ProgramResult run = cmakeInstall(prefix);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    struct stat folder {};
    ASSERT_EQ(::stat(above.c_str(), &folder), 0);
    std::set<std::string> expected = laidOut(prefix, true);
    EXPECT_TRUE(
        expected.contains("file " + hexEncode(Hash::sha256(readBytes(prefix / "bin/drovane"))) + " bin/drovane"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications/com.qorvanti.drovane.desktop"));
    expected.insert("above 1 " + std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino));
    EXPECT_EQ(listed(prefix), expected);

    run = cmakeInstall(prefix);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(listed(prefix), expected) << "installed again, the folders are still the first install's";

    // Staged beside the folder to take its place (an update by scripts/install), and beside a folder not made yet:
    // the list an install straight into it writes, and a menu entry that names it.
    const std::map<std::string, std::string> replacing = {{"DESTDIR", (above / ".drovane-install-1").string()},
                                                          {"DROVANE_REPLACING_PREFIX", "1"}};
    run = cmakeInstall(prefix, replacing);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const fs::path staged = replacing.at("DESTDIR") + prefix.string();
    EXPECT_EQ(listed(staged), expected);
    const fs::path entry = "share/applications/com.qorvanti.drovane.desktop";
    EXPECT_EQ(readText(staged / entry), readText(prefix / entry));
    const fs::path second = above / "second";
    run = cmakeInstall(second, replacing);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(listed(replacing.at("DESTDIR") + second.string()),
              laidOut(replacing.at("DESTDIR") + second.string(), true));

    const fs::path stage = place / "stage";
    run = cmakeInstall("/usr/local", {{"DESTDIR", stage.string()}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(listed(stage / "usr/local"), laidOut(stage / "usr/local", false));
}

// The install folder's list, and scripts/uninstall that goes by it, with the other programs' files and the person's
// data around an install (each test's home as the ordinary user's).
class SharedPrefixTest : public InstallScriptTest {
  protected:
    // A home of the test's own, so that nothing else changes what lies in it.
    void SetUp() override {
        InstallScriptTest::SetUp();
        if (OrdinaryUser::isOther()) return;
        const fs::path home = place / "home";
        fs::create_directories(home);
        environment.set("HOME", home.string());
        environment.set("XDG_DATA_HOME", (home / ".local/share").string());
        environment.set("XDG_CONFIG_HOME", (home / ".config").string());
        environment.set("XDG_CACHE_HOME", (home / ".cache").string());
    }

    // The number of files the install folder's list names.
    static size_t listedFiles(const fs::path& folder) {
        size_t count = 0;
        std::istringstream list(readText(folder / "share/drovane/installed-files"));
        for (std::string line; std::getline(list, line);) count += line.starts_with("file ");
        return count;
    }

    // What lies below `folder`, a path each: a folder as "folder", a link as "link to" its target, a file as its
    // SHA-256.
    static std::map<std::string, std::string> contentsOf(const fs::path& folder) {
        std::map<std::string, std::string> contents;
        if (!fs::exists(fs::symlink_status(folder))) return contents;
        for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
            const std::string relative = item.path().lexically_relative(folder).string();
            if (item.is_symlink())
                contents[relative] = "link to " + fs::read_symlink(item.path()).string();
            else if (item.is_directory())
                contents[relative] = "folder";
            else
                contents[relative] = hexEncode(Hash::sha256(readBytes(item.path())));
        }
        return contents;
    }

    static void writeText(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        writeBytes(file, asBytes(text));
    }

    // Another program's files in `prefix`, where Drovane's go too.
    static void layOutAnotherProgram(const fs::path& prefix) {
        writeText(prefix / "bin/other-program", "#!/bin/sh\n");
        writeText(prefix / "share/applications/other-program.desktop", "[Desktop Entry]\nName=Other\n");
        writeText(prefix / "share/icons/hicolor/scalable/apps/other-program.svg", "<svg/>\n");
    }

    // The person's vaults and settings, and their own start-at-login entries and menu.
    static void layOutThePersonsData() {
        writeText(AppIdentity::userDataHome() / "Drovane/default.vault/vault.json", "{\"theirs\": true}\n");
        writeText(AppIdentity::userConfigHome() / "com.qorvanti.drovane/settings.json", "{}\n");
        writeText(AppIdentity::userDataHome() / "other-program/notes.txt", "mine\n");
        fs::create_directories(AppIdentity::userConfigHome() / "autostart");
        fs::create_directories(AppIdentity::userDataHome() / "applications");
        fs::create_directories(AppIdentity::userDataHome() / "icons/hicolor/scalable/apps");
    }

    // The copy scripts/run starts: the clone's build folder laid out as an install folder at its top, beside the
    // build's own files.
    void layOutTheRunCopy() const {
        fs::copy(thisBuild / "bin", build / "bin", fs::copy_options::recursive);
        fs::create_directories(build / "share");
        fs::copy(thisBuild / "share/drovane", build / "share/drovane", fs::copy_options::recursive);
        writeText(build / "CMakeCache.txt", "# This is the CMakeCache file.\n");
    }

    // What lies below the home folder but for the program's data, settings and cache, which removing the program
    // leaves, and its record of the folders it made for its entries (with its data).
    static std::map<std::string, std::string> homeButTheProgramsData() {
        std::map<std::string, std::string> contents = contentsOf(home());
        const fs::path kept[] = {AppIdentity::userDataHome() / "Drovane",
                                 AppIdentity::userConfigHome() / "com.qorvanti.drovane",
                                 qEnvironmentVariable("XDG_CACHE_HOME").toStdString() + "/com.qorvanti.drovane"};
        std::erase_if(contents, [&](const auto& item) {
            for (const fs::path& folder : kept) {
                const std::string relative = folder.lexically_relative(home()).string();
                if (item.first == relative || item.first.starts_with(relative + "/")) return true;
            }
            return false;
        });
        return contents;
    }

    EnvironmentGuard environment;
};

TEST_F(SharedPrefixTest, InstallAndWhereRefuseAPrefixSharedWithOtherPrograms) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // Drovane installed under ~/.local beside another program, as `cmake --install --prefix ~/.local` lays it out.
    const fs::path local = home() / ".local";
    layOutAnotherProgram(local);
    layOutThePersonsData();
    ProgramResult run = cmakeInstall(local);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::map<std::string, std::string> before = contentsOf(home());
    const std::string shared = " is in " + local.string() + ", which holds other files than Drovane's: ";
    // The menu entry the install laid out in ~/.local/share/applications, which the desktop reads: not Drovane's own
    // (it carries no mark), so it names no copy.
    const fs::path menuEntry = AppIdentity::userDataHome() / "applications/com.qorvanti.drovane.desktop";
    const std::string laidOut = readText(menuEntry);
    struct Case {
        const char* name;
        std::string record;  // the build folder's note of the copy installed last; none when empty
        bool menuEntry;      // whether Drovane's own menu entry starts the copy under ~/.local
        std::vector<std::string> arguments;
        std::string said;
    };
    const Case cases[] = {
        {"named",
         "",
         false,
         {local.string()},
         "install: " + local.string() + " holds other files than Drovane's. Give Drovane a folder of its own"},
        {"named with a slash",
         "",
         false,
         {local.string() + "/"},
         "install: " + local.string() + " holds other files than Drovane's."},
        {"recorded",
         local.string(),
         false,
         {},
         "install: the copy of Drovane where scripts/install put it last" + shared +
             "update it as you installed it (cmake --install), or name a folder of Drovane's own (scripts/install "
             "FOLDER)\n"},
        {"recorded, asked where",
         local.string(),
         false,
         {"--where"},
         "install: the copy of Drovane where scripts/install put it last" + shared +
             "it is not a folder of Drovane's own, so it is not named here (scripts/uninstall "},
        {"in the menu", "", true, {}, "install: the copy of Drovane which your desktop's menu starts" + shared},
        {"found there, never started",
         "",
         false,
         {},
         "install: the copy of Drovane laid out by cmake --install" + shared},
        {"found there, never started, asked where",
         "",
         false,
         {"--where"},
         "install: the copy of Drovane laid out by cmake --install" + shared +
             "it is not a folder of Drovane's own, so it is not named here (scripts/uninstall "},
        {"in the menu, asked where",
         "",
         true,
         {"--where"},
         "install: the copy of Drovane which your desktop's menu starts" + shared +
             "it is not a folder of Drovane's own, so it is not named here (scripts/uninstall "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(build / "installed-folder");
        if (!c.record.empty()) writeText(build / "installed-folder", c.record + "\n");
        writeText(menuEntry, c.menuEntry ? DesktopMenuEntry::text(local / "bin/drovane") : laidOut);
        run = install(c.arguments);
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(local.string() + "\n"), std::string::npos) << "--where names no shared prefix";
        EXPECT_EQ(ran(), "") << "nothing was set up or built";
        writeText(menuEntry, laidOut);
        EXPECT_EQ(contentsOf(home()), before) << "nothing was installed or removed";
    }

    // A new account's home, which has no ~/.local yet: the folder would hold its data and settings.
    const fs::path newHome = home() / "new account";
    fs::create_directories(newHome);
    for (const fs::path& folder : {newHome / ".local", newHome}) {
        SCOPED_TRACE(folder.string());
        run = runWithOutput({(clone / "scripts/install").string(), folder.string()},
                            {{"DROVANE_BUILD_DIR", build.string()},
                             {"HOME", newHome.string()},
                             {"XDG_DATA_HOME", ""},
                             {"XDG_CONFIG_HOME", ""}});
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find("install: " + folder.string() +
                                  " holds the folders where your programs keep your data and settings (Drovane's "
                                  "vaults among them). Give Drovane a folder of its own"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(ran(), "");
        EXPECT_TRUE(fs::is_empty(newHome));
    }
}

TEST_F(SharedPrefixTest, UninstallRemovesExactlyWhatTheInstallLaidOutAndNeverTheData) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    layOutThePersonsData();
    const fs::path local = home() / ".local";
    layOutAnotherProgram(local);
    // A folder of its own whose parent the install makes, its name with blanks, quotes, a dollar and a leading dash.
    const fs::path own = home() / "Apps (new)" / "-drovane \"$HOME\" 'x'";
    const fs::path dataEntry = AppIdentity::userDataHome() / "applications/com.qorvanti.drovane.desktop";
    const fs::path dataIcon = AppIdentity::userDataHome() / "icons/hicolor/scalable/apps/com.qorvanti.drovane.svg";
    const fs::path autostart = AppIdentity::userConfigHome() / "autostart/com.qorvanti.drovane.desktop";
    const std::string removedAll = "uninstall: removed " + own.string() +
                                   ": the {n} files Drovane's install put "
                                   "there, and the folders it made\n";
    struct Case {
        const char* name;
        fs::path folder;
        bool named;        // scripts/uninstall FOLDER, or with no folder (the menu entry names it)
        std::string said;  // {n} the number of files listed
    };
    const Case cases[] = {
        {"a prefix shared with other programs", local, true,
         "uninstall: removed the {n} files Drovane's install put into " + local.string() +
             ", and the folders it made there that this left empty\n"},
        {"a prefix shared with other programs, found there", local, false,
         "uninstall: removing the copy in " + local.string() + ", laid out by cmake --install\n" +
             "uninstall: removed the {n} files Drovane's install put into " + local.string() +
             ", and the folders it made there that this left empty\n"},
        {"a folder of its own, named", own, true, removedAll},
        {"a folder of its own, found from the menu", own, false,
         "uninstall: removing the copy in " + own.string() + ", which your desktop's menu starts\n" + removedAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, std::string> before = contentsOf(home());
        ProgramResult run = cmakeInstall(c.folder);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        std::string said = c.said;
        said.replace(said.find("{n}"), 3, std::to_string(listedFiles(c.folder)));
        // What the program writes for a copy in a folder of its own: its menu entry and icon, and the start-at-login
        // entry when asked to start at login.
        const bool ofItsOwn = c.folder == own;
        if (ofItsOwn) {
            ASSERT_EQ(DesktopMenuEntry(InstallLayout(own), AppIdentity::userDataHome()).refresh(),
                      DesktopMenuEntry::Outcome::written);
            AutostartEntry(autostart.parent_path(), own / "bin/drovane", EntryFolders::ofThisUser()).setOn(true);
        }
        const std::string data = readText(AppIdentity::userDataHome() / "Drovane/default.vault/vault.json");

        run = uninstall(c.named ? std::vector<std::string>{c.folder.string()} : std::vector<std::string>{});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        if (ofItsOwn) {
            for (const fs::path& file : {dataEntry, dataIcon, autostart})
                EXPECT_NE(run.output.find("uninstall: removed " + file.string() + "\n"), std::string::npos)
                    << run.output;
        }
        EXPECT_EQ(lastLineOf(run.output), "uninstall: your vaults and settings stay (in " +
                                              (AppIdentity::userDataHome() / "Drovane").string() + " and " +
                                              (AppIdentity::userConfigHome() / "com.qorvanti.drovane").string() +
                                              "); docs/INSTALLING.md says how to remove them");
        EXPECT_EQ(contentsOf(home()), before) << "exactly what the install laid out is gone: " << run.output;
        EXPECT_EQ(readText(AppIdentity::userDataHome() / "Drovane/default.vault/vault.json"), data);
    }

    // Folders that hold no install of Drovane: the home folder, and an install folder removed already.
    const std::map<std::string, std::string> before = contentsOf(home());
    for (const fs::path& folder : {home(), own}) {
        SCOPED_TRACE(folder.string());
        const ProgramResult run = uninstall({folder.string()});
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_EQ(run.output, "uninstall: found no copy of Drovane in " + folder.string() + "\n");
    }
    EXPECT_EQ(contentsOf(home()), before);
}

TEST_F(SharedPrefixTest, UninstallLeavesAChangedFileAndWhatLiesBehindALink) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const fs::path folder = home() / "Apps/drovane";
    ProgramResult run = cmakeInstall(folder);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // A file changed since; the host replaced by a link to a copy elsewhere, and the extension's folder and the menu
    // entry's moved elsewhere with a link in their place; and a line added to the list that names a file outside the
    // folder.
    const fs::path elsewhere = home() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path notices = folder / "share/drovane/THIRD_PARTY_NOTICES.md";
    writeBytes(notices, asBytes(readText(notices) + "Mine.\n"));
    fs::copy_file(folder / "bin/drovane-host", elsewhere / "drovane-host");
    fs::remove(folder / "bin/drovane-host");
    fs::create_symlink(elsewhere / "drovane-host", folder / "bin/drovane-host");
    const bool extension = fs::is_directory(folder / "share/drovane/extension");
    if (extension) {
        fs::rename(folder / "share/drovane/extension", elsewhere / "extension");
        fs::create_symlink(elsewhere / "extension", folder / "share/drovane/extension");
    }
    fs::rename(folder / "share/applications", elsewhere / "applications");
    fs::create_directory_symlink(elsewhere / "applications", folder / "share/applications");
    writeText(elsewhere / "victim", "not Drovane's\n");
    std::string list = readText(folder / "share/drovane/installed-files");
    list += "file " + hexEncode(Hash::sha256(asBytes("not Drovane's\n"))) + " ../../elsewhere/victim\n";
    writeBytes(folder / "share/drovane/installed-files", asBytes(list));
    const std::map<std::string, std::string> outside = contentsOf(elsewhere);

    run = uninstall({folder.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    for (const std::string& left :
         {folder.string() + "/share/drovane/THIRD_PARTY_NOTICES.md (changed since it was installed)",
          folder.string() + "/bin/drovane-host (behind a symbolic link)",
          folder.string() + "/share/applications/com.qorvanti.drovane.desktop (behind a symbolic link)",
          folder.string() + "/share/applications (behind a symbolic link)",
          (elsewhere / "victim").string() + " (not a path inside the folder)"})
        EXPECT_NE(run.output.find("uninstall: left " + left + "\n"), std::string::npos) << run.output;
    if (extension) {
        EXPECT_NE(run.output.find("uninstall: left " + folder.string() + "/share/drovane/extension/"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("uninstall: left " + folder.string() +
                                  "/share/drovane/extension (behind a "
                                  "symbolic link)\n"),
                  std::string::npos)
            << run.output;
    }
    EXPECT_EQ(contentsOf(elsewhere), outside) << "nothing behind a link or outside the folder was touched";
    std::map<std::string, std::string> expected = {
        {"bin", "folder"},
        {"bin/drovane-host", "link to " + (elsewhere / "drovane-host").string()},
        {"share", "folder"},
        {"share/applications", "link to " + (elsewhere / "applications").string()},
        {"share/drovane", "folder"},
        {"share/drovane/THIRD_PARTY_NOTICES.md", hexEncode(Hash::sha256(readBytes(notices)))},
    };
    if (extension) expected["share/drovane/extension"] = "link to " + (elsewhere / "extension").string();
    EXPECT_EQ(contentsOf(folder), expected) << run.output;
}

TEST_F(SharedPrefixTest, UninstallTakesEveryEntryTheProgramWroteForTheCopyAndNoOtherCopys) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    using NativeMessagingInstaller::Browser;
    namespace Installer = NativeMessagingInstaller;
    // The person's vault and settings, a Firefox that ran, and another program's manifest in Chrome's folder.
    writeText(AppIdentity::userDataHome() / "Drovane/default.vault/vault.json", "{\"theirs\": true}\n");
    writeText(AppIdentity::userConfigHome() / "com.qorvanti.drovane/defaults.json", "{}\n");
    writeText(home() / ".mozilla/firefox/profiles.ini", "[General]\n");
    writeText(Installer::manifestDirectory(Browser::chrome) / "org.example.other.json", "{}\n");
    // Another copy, which Chrome is connected to.
    const fs::path other = home() / "Other/drovane";
    ProgramResult run = cmakeInstall(other);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    Installer::install(Browser::chrome, other / "bin/drovane-host");
    const std::map<std::string, std::string> before = contentsOf(home());

    // This copy, in a folder of its own: in the menu, started at login, and connected to every other browser
    // (Chromium never ran), each as the program does it, making the folders that are missing.
    const fs::path folder = home() / "Apps/drovane";
    run = cmakeInstall(folder);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const fs::path host = folder / "bin/drovane-host";
    ASSERT_EQ(DesktopMenuEntry(InstallLayout(folder), AppIdentity::userDataHome()).refresh(),
              DesktopMenuEntry::Outcome::written);
    const fs::path autostart = AppIdentity::userConfigHome() / "autostart";
    AutostartEntry(autostart, folder / "bin/drovane", EntryFolders::ofThisUser()).setOn(true);
    for (Browser browser : Installer::allBrowsers)
        if (browser != Browser::chrome) Installer::install(browser, host);

    run = uninstall({folder.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    for (Browser browser : Installer::allBrowsers)
        EXPECT_NE(Installer::manifestHost(browser), host.string()) << Installer::rawValue(browser);
    const std::string made = " (a folder Drovane made for its entries)\n";
    const fs::path icons = AppIdentity::userDataHome() / "icons";
    for (const std::string& said : {
             "uninstall: removed " + Installer::manifestPath(Browser::chromium).string() + "\n",
             "uninstall: removed " + Installer::manifestPath(Browser::firefox).string() + "\n",
             "uninstall: removed " + Installer::manifestDirectory(Browser::chromium).string() + made,
             "uninstall: removed " + (AppIdentity::userConfigHome() / "chromium").string() + made,
             "uninstall: removed " + Installer::manifestDirectory(Browser::firefox).string() + made,
             "uninstall: removed " + (AppIdentity::userDataHome() / "applications").string() + made,
             "uninstall: removed " + (icons / "hicolor/scalable/apps").string() + made,
             "uninstall: removed " + icons.string() + made,
             "uninstall: removed " + autostart.string() + made,
             "uninstall: left " + Installer::manifestPath(Browser::chrome).string() + " (it names " +
                 (other / "bin/drovane-host").string() + ")\n",
             std::string("uninstall: the browsers keep Drovane's extension until you remove it there"),
         })
        EXPECT_NE(run.output.find(said), std::string::npos) << said << "\n" << run.output;
    // All as before this copy came, but for the program's note of the folders it made, with the person's data.
    std::map<std::string, std::string> after = contentsOf(home());
    EXPECT_TRUE(after.erase(EntryFolders::ofThisUser().record().lexically_relative(home()).string()));
    EXPECT_EQ(after, before) << run.output;
}

TEST_F(SharedPrefixTest, UninstallLeavesAManifestItCannotReadAsOneAndNamesIt) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    using NativeMessagingInstaller::Browser;
    namespace Installer = NativeMessagingInstaller;
    const fs::path folder = home() / "Apps/drovane";
    const fs::path manifest = Installer::manifestPath(Browser::chromium);
    const std::string written = Installer::manifest(Browser::chromium, folder / "bin/drovane-host").dump(2) + "\n";
    // The folder reached through a link, as a moved folder with a link left in its old place is.
    const fs::path link = home() / "Link";
    fs::create_directory_symlink(home() / "Apps", link);
    nlohmann::json numberPath = Installer::manifest(Browser::chromium, folder / "bin/drovane-host");
    numberPath["path"] = 7;
    nlohmann::json large = Installer::manifest(Browser::chromium, folder / "bin/drovane-host");
    large["description"] = std::string(1 << 20, 'x');
    const fs::path elsewhere = home() / "elsewhere.json";
    struct Case {
        const char* name;
        std::string text;  // the manifest's bytes; a link to a file holding them when `linked`
        bool linked;
        std::string reason;  // why it stays; removed when empty
    };
    const Case cases[] = {
        {"written by the program", written, false, ""},
        {"naming the host through a link to its folder",
         Installer::manifest(Browser::chromium, link / "drovane/bin/drovane-host").dump(2), false, ""},
        {"text after the object", written + "x", false, "not a manifest it can read"},
        {"an array", "[" + written + "]", false, "not a manifest it can read"},
        {"a path that is no text", numberPath.dump(2), false, "not a manifest it can read"},
        {"not UTF-8", written.substr(0, written.size() - 2) + ", \"note\": \"\xff\"}", false,
         "not a manifest it can read"},
        {"larger than any manifest", large.dump(), false, "not a manifest it can read"},
        {"a symbolic link", written, true, "a symbolic link, not a manifest Drovane wrote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramResult run = cmakeInstall(folder);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        fs::create_directories(manifest.parent_path());
        fs::remove(manifest);
        writeText(c.linked ? elsewhere : manifest, c.text);
        if (c.linked) fs::create_symlink(elsewhere, manifest);

        run = uninstall({folder.string()});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_FALSE(fs::exists(folder)) << run.output;
        if (c.reason.empty()) {
            EXPECT_NE(run.output.find("uninstall: removed " + manifest.string() + "\n"), std::string::npos)
                << run.output;
            EXPECT_FALSE(fs::exists(fs::symlink_status(manifest)));
        } else {
            EXPECT_NE(run.output.find("uninstall: left " + manifest.string() + " (" + c.reason + ")\n"),
                      std::string::npos)
                << run.output;
            EXPECT_EQ(fs::is_symlink(manifest), c.linked);
            EXPECT_EQ(readText(manifest), c.text);
        }
    }
}

TEST_F(SharedPrefixTest, UninstallKeepsWhatTheListNamesWithTheVaultsAndSettings) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // The person's vaults and settings: the data, config and cache folders, the default vault moved elsewhere and two
    // workspaces, one of them empty, as the settings name them. Drovane laid out in the home folder itself
    // (`cmake --install --prefix ~`), whose list then names a file or folder of each.
    layOutThePersonsData();
    const fs::path vaults = home() / "Vaults";
    const Workspace work{UUID::random(), "Work", (vaults / "work.vault").string(), std::nullopt, std::nullopt};
    const Workspace empty{UUID::random(), "Empty", (vaults / "empty.vault").string(), std::nullopt, std::nullopt};
    const nlohmann::json defaults = {{"vaultPath", (vaults / "Default").string()},
                                     {"workspaces", *Workspace::encodeList({work, empty})}};
    writeText(AppIdentity::userConfigHome() / "com.qorvanti.drovane/defaults.json", defaults.dump());
    writeText(vaults / "Default/vault.vhdr", "{}\n");
    writeText(vaults / "work.vault/manifest.vman", "work\n");
    fs::create_directories(vaults / "empty.vault");
    writeText(home() / ".cache/com.qorvanti.drovane/Drovane-2.0.tar.xz", "update\n");
    const std::map<std::string, std::string> before = contentsOf(home());
    ProgramResult run = cmakeInstall(home());
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    const std::vector<std::string> files = {
        ".local/share/Drovane/default.vault/vault.json",
        ".config/com.qorvanti.drovane/settings.json",
        ".config/com.qorvanti.drovane/defaults.json",
        ".cache/com.qorvanti.drovane/Drovane-2.0.tar.xz",
        "Vaults/Default/vault.vhdr",
        "Vaults/work.vault/manifest.vman",
    };
    std::string list = readText(home() / "share/drovane/installed-files");
    for (const std::string& file : files)
        list += "file " + hexEncode(Hash::sha256(readBytes(home() / file))) + " " + file + "\n";
    list += "folder Vaults/empty.vault\n";
    writeBytes(home() / "share/drovane/installed-files", asBytes(list));

    run = uninstall({home().string()});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    std::vector<std::string> named = files;
    named.push_back("Vaults/empty.vault");
    for (const std::string& relative : named)
        EXPECT_NE(run.output.find("uninstall: left " + (home() / relative).string() +
                                  " (it lies with your vaults and settings, which are never removed)\n"),
                  std::string::npos)
            << relative << "\n"
            << run.output;
    EXPECT_EQ(contentsOf(home()), before) << "Drovane's files gone, every vault and setting kept: " << run.output;
}

TEST_F(SharedPrefixTest, ACopyFromBeforeInstallsKeptTheirListIsRemovedWhole) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    layOutThePersonsData();
    // A copy an earlier version installed into a folder of its own, which holds no list, with a file that version
    // had and this one has not; removed as it is, or after the install has updated it (which takes that file away
    // with the earlier version and lists the folders as the install's). Under ~/.local, a place that lasts although
    // the test's home lies in the temporary folder.
    const fs::path folder = home() / ".local/opt/drovane";
    fs::create_directories(folder.parent_path());
    for (const bool updated : {false, true}) {
        SCOPED_TRACE(updated ? "updated first" : "as it is");
        const std::map<std::string, std::string> before = contentsOf(home());
        ProgramResult run = cmakeInstall(folder);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        fs::remove(folder / "share/drovane/installed-files");
        writeText(folder / "share/drovane/an-older-versions-file.txt", "old\n");
        if (updated) {
            run = runWithOutput({(clone / "scripts/install").string(), folder.string()},
                                {{"DROVANE_BUILD_DIR", build.string()}, {"DISPLAY", ""}});
            ASSERT_EQ(run.exitStatus, 0) << run.output;
            EXPECT_FALSE(fs::exists(folder / "share/drovane/an-older-versions-file.txt"));
            const std::string list = readText(folder / "share/drovane/installed-files");
            for (const std::string line : {"\nfolder .\n", "\nfolder share/drovane\n", "\nfolder bin\n"})
                EXPECT_NE(list.find(line), std::string::npos) << line << list;
        }
        run = uninstall({folder.string()});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("uninstall: removed " + folder.string() + ": the "), std::string::npos) << run.output;
        EXPECT_EQ(contentsOf(home()), before) << run.output;
    }

    // In a prefix shared with other programs, such a copy stays: nothing tells its files from the others'.
    const fs::path local = home() / ".local";
    layOutAnotherProgram(local);
    ProgramResult run = cmakeInstall(local);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    fs::remove(local / "share/drovane/installed-files");
    const std::map<std::string, std::string> before = contentsOf(home());
    run = uninstall({local.string()});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("uninstall: " + local.string() +
                              " holds no list of what Drovane's install put there (share/drovane/installed-files), "
                              "and other files than Drovane's: install this version there (cmake --install build "
                              "--prefix "),
              std::string::npos)
        << run.output;
    EXPECT_EQ(contentsOf(home()), before);
}

TEST_F(SharedPrefixTest, AnUpdateLeavesExactlyTheBuildsFilesOrTheCopyAsItWas) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // Under ~/.local, a place that lasts although the test's home lies in the temporary folder. Without a display the
    // install does not start the program.
    const fs::path folder = home() / ".local/opt/drovane";
    const auto installThere = [&] { return install({folder.string()}, {{"DISPLAY", ""}}); };
    const auto leftBeside = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& item : fs::directory_iterator(folder.parent_path()))
            if (item.path().filename() != folder.filename()) names.push_back(item.path().filename().string());
        return names;
    };
    const fs::path mark = "share/drovane/update-mark", gone = "share/drovane/only-the-first-build-has-it";
    const std::map<std::string, std::string> before = contentsOf(home());
    writeText(thisBuild / mark, "first\n");
    writeText(thisBuild / gone, "old\n");
    ProgramResult run = installThere();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::map<std::string, std::string> firstCopy = contentsOf(folder);
    const std::string firstList = readText(folder / "share/drovane/installed-files");

    // The next build: its mark as long as the installed one and made within the same second (so that cmake --install
    // takes it for the one installed), and a file fewer.
    writeText(thisBuild / mark, "later\n");
    fs::last_write_time(thisBuild / mark, fs::last_write_time(folder / mark));
    fs::remove(thisBuild / gone);

    // An update that fails, and one cut short (the install killed while cmake lays out the files), change nothing.
    struct Fault {
        const char* name;
        std::string cmake;  // what cmake --install runs after laying out the files
        std::string said;   // a line the install says; none when it is killed
        size_t left;        // folders it leaves beside the copy
    };
    const Fault faults[] = {
        {"failed", "message(FATAL_ERROR \"stand-in: no space left on the disk\")",
         "install: cmake --install failed (above); " + folder.string() + " is as it was\n", 0},
        {"cut short",
         "execute_process(COMMAND sh -c \"read -r _ _ _ install _ </proc/$PPID/stat && kill -KILL $install\")", "", 1},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        writeText(build / "fault.cmake", fault.cmake + "\n");
        run = installThere();
        EXPECT_NE(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find(fault.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("install: installed"), std::string::npos) << run.output;
        EXPECT_EQ(contentsOf(folder), firstCopy) << run.output;
        EXPECT_EQ(leftBeside().size(), fault.left);
    }
    fs::remove(build / "fault.cmake");

    // The update puts exactly the new build's files in place, with its list, and takes away what the cut-short one
    // left.
    const std::vector<std::string> leftover = leftBeside();
    ASSERT_EQ(leftover.size(), 1u);
    run = installThere();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("install: removed " + (folder.parent_path() / leftover.front()).string() +
                              ", which an install cut short left behind\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(leftBeside().empty());
    EXPECT_EQ(readText(folder / mark), "later\n");
    std::map<std::string, std::string> updated = contentsOf(folder);
    EXPECT_TRUE(updated.erase("share/drovane/installed-files"));
    EXPECT_EQ(updated, contentsOf(thisBuild)) << "exactly the build's files";
    // The list names the new files and still the folders the first install made, and those above it.
    const auto linesStarting = [](const std::string& list, const std::string& kind) {
        std::set<std::string> lines;
        std::istringstream stream(list);
        for (std::string line; std::getline(stream, line);)
            if (line.starts_with(kind)) lines.insert(line);
        return lines;
    };
    const std::string list = readText(folder / "share/drovane/installed-files");
    std::set<std::string> files;
    for (const auto& [relative, hash] : updated) {
        if (hash != "folder") files.insert("file " + hash + " " + relative);
    }
    EXPECT_EQ(linesStarting(list, "file "), files);
    EXPECT_EQ(linesStarting(list, "folder "), linesStarting(firstList, "folder "));
    EXPECT_EQ(linesStarting(list, "above "), linesStarting(firstList, "above "));
    EXPECT_TRUE(linesStarting(list, "folder ").contains("folder ."));

    run = uninstall();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(contentsOf(home()), before) << run.output;
}

// The folders in the folder above the copy, but for the copy's own (a stage an install left, say).
std::vector<fs::path> besideTheCopy(const fs::path& folder) {
    std::vector<fs::path> beside;
    for (const fs::directory_entry& item : fs::directory_iterator(folder.parent_path()))
        if (item.path().filename() != folder.filename()) beside.push_back(item.path());
    return beside;
}

TEST_F(SharedPrefixTest, AKilledUpdateLeavesNothingOnceTheCopyIsRemoved) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // Under ~/.local, a place that lasts although the test's home lies in the temporary folder; ~/.local/opt and
    // ~/.local are the first install's too. Without a display the install does not start the program.
    const fs::path folder = home() / ".local/opt/drovane";
    const auto installThere = [&] { return install({folder.string()}, {{"DISPLAY", ""}}); };
    const std::map<std::string, std::string> before = contentsOf(home());
    // The update killed while cmake lays out the new version beside the copy, or once the new version has taken the
    // copy's place and the earlier one waits beside it to be removed.
    const fs::path exchange = "build/tools/drovane-exchange";
    fs::rename(clone / exchange, build / "tools/real-exchange");
    const std::string exchangeAsItIs = "#!/bin/sh\nexec \"$(dirname \"$0\")/real-exchange\" \"$@\"\n";
    clone.writeExecutable(exchange, exchangeAsItIs);
    struct Kill {
        const char* name;
        std::string cmake;     // what cmake --install runs after laying out the files
        std::string exchange;  // tools/drovane-exchange
    };
    const Kill kills[] = {
        {"while cmake lays out the new version",
         "execute_process(COMMAND sh -c \"read -r _ _ _ install _ </proc/$PPID/stat && kill -KILL $install\")",
         exchangeAsItIs},
        {"with the earlier version beside the copy", "",
         "#!/bin/sh\n\"$(dirname \"$0\")/real-exchange\" \"$@\" && kill -KILL $PPID\n"},
    };
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.name);
        ProgramResult run = installThere();
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        writeText(build / "fault.cmake", kill.cmake + "\n");
        clone.writeExecutable(exchange, kill.exchange);
        run = installThere();
        EXPECT_NE(run.exitStatus, 0) << run.output;
        EXPECT_EQ(run.output.find("install: installed"), std::string::npos) << run.output;
        fs::remove(build / "fault.cmake");
        clone.writeExecutable(exchange, exchangeAsItIs);
        const std::vector<fs::path> leftover = besideTheCopy(folder);
        ASSERT_EQ(leftover.size(), 1u);

        run = uninstall();
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("uninstall: removed " + leftover.front().string() +
                                  ", which an install cut short left behind\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(contentsOf(home()), before) << run.output;
    }
}

TEST_F(SharedPrefixTest, OnlyTheStagesAnInstallOfTheCopyLeftGoAndOthersNamedSoStay) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const fs::path folder = home() / ".local/opt/drovane", opt = folder.parent_path();
    // A stage below which the install folder's path starts, and the install's own files below it.
    const auto staged = [&](const std::string& name) { return fs::path(opt.string() + "/" + name + folder.string()); };
    // Beside where the copy goes: folders named as an install's stage that are not what an install of this copy
    // leaves (the person's notes in one, at its top or below the copy's path; a link to the person's folder), one
    // that an install running now would use (the test holds its lock), and a folder of the person's.
    writeText(opt / ".drovane-install-Ef34Gh/notes.txt", "mine\n");
    writeText(staged(".drovane-install-Ij56Kl") / "notes.txt", "mine\n");
    fs::create_directories(home() / "Documents");
    fs::create_directory_symlink(home() / "Documents", opt / ".drovane-install-Mn78Op");
    fs::create_directories(staged(".drovane-install-Qr90St") / "bin");
    writeText(opt / ".drovane-install-mine/notes.txt", "mine\n");
    const int held = ::open((opt / ".drovane-install-Qr90St").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::map<std::string, std::string> before = contentsOf(home());
    // What a killed install of this copy leaves: its part of this build.
    const fs::path ours = opt / ".drovane-install-Ab12Cd";
    const auto leaveOurs = [&] {
        writeText(staged(ours.filename().string()) / "bin/drovane", "part of a build\n");
        fs::create_directories(staged(ours.filename().string()) / "share/drovane/extension");
    };
    ProgramResult run = install({folder.string()}, {{"DISPLAY", ""}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    // The next install removes this copy's leftover alone, and holds the lock of its own stage while cmake lays out
    // the new version there.
    leaveOurs();
    writeText(build / "fault.cmake",
              "execute_process(COMMAND flock -n -E 75 \"$ENV{DESTDIR}\" true RESULT_VARIABLE "
              "locked)\nfile(WRITE \"" +
                  (place / "stage-lock").string() + "\" \"${locked}\")\n");
    run = install({}, {{"DISPLAY", ""}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    fs::remove(build / "fault.cmake");
    EXPECT_NE(run.output.find("install: removed " + ours.string() + ", which an install cut short left behind\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readText(place / "stage-lock"), "75") << "the stage was the install's, locked";
    EXPECT_EQ(besideTheCopy(folder).size(), 5u) << run.output;

    // The removal takes the copy and this copy's leftover, and names the rest named so.
    leaveOurs();
    run = uninstall();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::string stage = " (named as an install's stage, but ";
    for (const std::string& line : {
             "uninstall: removed " + ours.string() + ", which an install cut short left behind\n",
             "uninstall: left " + (opt / ".drovane-install-Ef34Gh").string() + stage +
                 "it holds other files than an install of this copy lays out there)\n",
             "uninstall: left " + (opt / ".drovane-install-Ij56Kl").string() + stage +
                 "it holds other files than an install of this copy lays out there)\n",
             "uninstall: left " + (opt / ".drovane-install-Mn78Op").string() + stage +
                 "not a folder an install made)\n",
             "uninstall: left " + (opt / ".drovane-install-Qr90St").string() +
                 " (an install running now lays out an update in it)\n",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(run.output.find(".drovane-install-mine"), std::string::npos) << run.output;
    EXPECT_EQ(contentsOf(home()), before) << run.output;

    // Named again, the copy gone, the removal finds no copy and still names them.
    run = uninstall({folder.string()});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_TRUE(run.output.starts_with("uninstall: found no copy of Drovane in " + folder.string() + "\n"))
        << run.output;
    for (const std::string name :
         {".drovane-install-Ef34Gh", ".drovane-install-Ij56Kl", ".drovane-install-Mn78Op", ".drovane-install-Qr90St"})
        EXPECT_NE(run.output.find("uninstall: left " + (opt / name).string() + " ("), std::string::npos) << run.output;
    EXPECT_EQ(contentsOf(home()), before) << run.output;
    ::close(held);
}

TEST_F(SharedPrefixTest, AnEarlierVersionThatCannotBeRemovedAfterTheSwapIsNamedUntilItGoes) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // Under ~/.local, a place that lasts although the test's home lies in the temporary folder; ~/.local/opt and
    // ~/.local are the first install's. The program's data folder is there, as a program that ran once leaves it.
    // Without a display the install does not start the program.
    fs::create_directories(AppIdentity::userDataHome() / "Drovane");
    const fs::path folder = home() / ".local/opt/drovane";
    const fs::path mark = "share/drovane/update-mark";
    const auto installThere = [&] { return install({folder.string()}, {{"DISPLAY", ""}}); };
    const auto withoutTheRecord = [] {
        std::map<std::string, std::string> contents = contentsOf(home());
        contents.erase(EntryFolders::ofThisUser().record().lexically_relative(home()).string());
        return contents;
    };
    const std::map<std::string, std::string> before = withoutTheRecord();
    ProgramResult run = installThere();
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    // The person takes the right to write the copy's bin/ from themselves after the update has looked at the copy,
    // while cmake lays out the new version: swapped out, the earlier version cannot be removed whole.
    writeText(thisBuild / mark, "later\n");
    writeText(build / "fault.cmake", "execute_process(COMMAND chmod a-w \"" + (folder / "bin").string() + "\")\n");
    run = installThere();
    fs::remove(build / "fault.cmake");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(readText(folder / mark), "later\n") << "the new version is in place";
    const std::vector<fs::path> beside = besideTheCopy(folder);
    ASSERT_EQ(beside.size(), 1u) << run.output;
    const fs::path earlier = beside.front();
    EXPECT_TRUE(earlier.filename().string().starts_with(".drovane-earlier-")) << earlier;
    EXPECT_NE(run.output.find("install: the new version is in place, but the earlier one, in " + earlier.string() +
                              ", could not be removed (rm: cannot remove "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("install: installed " + (folder / "bin/drovane").string() + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("\nrm: "), std::string::npos) << "rm's complaints are summed up: " << run.output;

    // While it cannot go, the next install and each removal name it as what it is, and a removal says it failed.
    const std::string holds = ", which holds the earlier version an update replaced";
    run = installThere();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("install: could not remove " + earlier.string() + holds + " (rm: cannot remove "),
              std::string::npos)
        << run.output;
    for (const bool copyThere : {true, false}) {
        SCOPED_TRACE(copyThere ? "with the copy" : "the copy gone");
        run = uninstall();
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find("uninstall: left " + earlier.string() + holds +
                                  " (it could not be removed: rm: cannot remove "),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("uninstall: left " + (home() / ".local/opt").string() +
                                  " (a folder Drovane's install made, which holds more)\n"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(folder));
    }

    // Once the person may write all in it, the removal takes it, and what the install made above the copy.
    fs::permissions(earlier.string() + (folder / "bin").string(), fs::perms::owner_write, fs::perm_options::add);
    run = uninstall();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("uninstall: removed " + earlier.string() + holds + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(withoutTheRecord(), before) << run.output;
    run = uninstall();
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_TRUE(run.output.starts_with("uninstall: found no installed copy of Drovane;")) << run.output;
}

TEST_F(SharedPrefixTest, AFolderTheInstallMadeAboveTheCopyThatTheRemovalLeavesIsNamedAndGoesWithTheNextCopy) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // ~/.local/opt and ~/.local made by the first install, the program's data folder there as a program that ran
    // once leaves it; then another program's folder in ~/.local/opt while the copy is removed.
    fs::create_directories(AppIdentity::userDataHome() / "Drovane");
    const fs::path folder = home() / ".local/opt/drovane", opt = folder.parent_path();
    const auto withoutTheRecord = [] {
        std::map<std::string, std::string> contents = contentsOf(home());
        contents.erase(EntryFolders::ofThisUser().record().lexically_relative(home()).string());
        return contents;
    };
    const std::map<std::string, std::string> before = withoutTheRecord();
    ProgramResult run = install({folder.string()}, {{"DISPLAY", ""}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    writeText(opt / "other-program/notes.txt", "not Drovane's\n");
    run = uninstall();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(
        run.output.find("uninstall: left " + opt.string() + " (a folder Drovane's install made, which holds more)\n"),
        std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(folder));

    // Installed again once the other program is gone, the copy goes whole with the folders the first install made.
    fs::remove_all(opt / "other-program");
    run = install({folder.string()}, {{"DISPLAY", ""}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    run = uninstall();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(withoutTheRecord(), before) << run.output;
}

// scripts/install or scripts/uninstall in the background, with the build folder and no display, its lines and then
// "ended STATUS" written to `log` as they come.
class BackgroundScript {
  public:
    BackgroundScript(const std::vector<std::string>& command, const fs::path& build, const fs::path& log)
        : log_(log), program_(withEnd(command, build), log) {}
    std::string said() const { return fs::exists(log_) ? readText(log_) : ""; }
    bool ended() const { return said().find("\nended ") != std::string::npos || said().starts_with("ended "); }

  private:
    static std::vector<std::string> withEnd(const std::vector<std::string>& command, const fs::path& build) {
        std::vector<std::string> words = {"env",
                                          "-u",
                                          "DISPLAY",
                                          "DROVANE_BUILD_DIR=" + build.string(),
                                          "/bin/sh",
                                          "-c",
                                          "\"$0\" \"$@\"; echo \"ended $?\""};
        words.insert(words.end(), command.begin(), command.end());
        return words;
    }
    fs::path log_;
    BackgroundProgram program_;
};

TEST_F(SharedPrefixTest, InstallsAndRemovalsOfACopyTakeTurns) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // Under ~/.local, a place that lasts although the test's home lies in the temporary folder.
    const fs::path folder = home() / ".local/opt/drovane", opt = folder.parent_path();
    ProgramResult run = install({folder.string()}, {{"DISPLAY", ""}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::map<std::string, std::string> copy = contentsOf(folder);
    fs::remove(clone / "ran");
    // An update held while cmake lays out the new version, until the test lets the gate go.
    const fs::path gate = place / "gate", reached = place / "reached";
    writeText(gate, "");
    const int held = ::open(gate.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    writeText(build / "fault.cmake", "file(APPEND \"" + reached.string() +
                                         "\" \"reached\\n\")\nexecute_process(COMMAND flock \"" + gate.string() +
                                         "\" true)\n");
    const std::string install = (clone / "scripts/install").string();
    BackgroundScript first({install, folder.string()}, build, place / "first.log");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(reached) || first.ended(); }, 120000)) << first.said();
    ASSERT_FALSE(first.ended()) << first.said();

    // A second install of the copy waits, before it sets up or builds anything; a removal refuses.
    BackgroundScript second({install}, build, place / "second.log");
    const std::string waiting =
        "install: waiting for another install or removal of Drovane in " + opt.string() + " to finish\n";
    ASSERT_TRUE(waitUntil([&] { return second.said() == waiting || second.ended(); }, 120000)) << second.said();
    run = uninstall();
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.output, "uninstall: an install or removal of Drovane in " + opt.string() +
                              " runs now; run scripts/uninstall again once it has finished\n");
    EXPECT_EQ(ran(), "setup \nbuild --tools\nbuild --program\n") << "the first install's steps alone";
    EXPECT_EQ(contentsOf(folder), copy) << "the removal took nothing";

    // Let go, the first ends, then the second runs whole.
    ::close(held);
    ASSERT_TRUE(waitUntil([&] { return first.ended() && second.ended(); }, 300000)) << first.said() << second.said();
    EXPECT_NE(first.said().find("install: installed " + (folder / "bin/drovane").string() + "\n"), std::string::npos)
        << first.said();
    EXPECT_TRUE(first.said().ends_with("ended 0\n")) << first.said();
    EXPECT_TRUE(second.said().starts_with(waiting + "install: updating the copy in " + folder.string()))
        << second.said();
    EXPECT_TRUE(second.said().ends_with("ended 0\n")) << second.said();
    EXPECT_EQ(ran(), "setup \nbuild --tools\nbuild --program\nsetup \nbuild --tools\nbuild --program\n")
        << "one after the other";
    EXPECT_EQ(readText(reached), "reached\nreached\n");
    fs::remove(build / "fault.cmake");
    EXPECT_TRUE(besideTheCopy(folder).empty());
}

TEST_F(SharedPrefixTest, AFailedSetUpBuildOrInstallEndsSayingWhatBecameOfTheCopy) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const fs::path folder = home() / ".local/opt/drovane";
    const std::string ninja = "ninja: build stopped: subcommand failed.";
    const auto failing = [&](const std::string& step, const std::vector<std::string>& arguments) {
        return install(arguments, {{"DISPLAY", ""}, {"FAIL", step}, {"FAILS_SAYING", ninja}});
    };
    // A first install whose compile fails installs nothing.
    ProgramResult run = failing("build --program", {folder.string()});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_TRUE(run.output.ends_with(ninja + "\ninstall: building failed (above); nothing was installed into " +
                                     folder.string() + "\n"))
        << run.output;
    EXPECT_FALSE(fs::exists(folder));
    // One whose cmake --install fails went straight into the folder, the folder above being missing.
    writeText(build / "fault.cmake", "message(FATAL_ERROR \"stand-in: no space left on the disk\")\n");
    run = failing("", {folder.string()});
    fs::remove(build / "fault.cmake");
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(lastLineOf(run.output), "install: cmake --install failed (above) while installing straight into " +
                                          folder.string() +
                                          " (the folder above is missing or not yours to write, so there was no "
                                          "folder beside it to lay the new version out in): " +
                                          folder.string() +
                                          " may hold part of this build; run scripts/install "
                                          "again once that is fixed");
    fs::remove_all(home() / ".local");

    // An update whose set-up or build fails leaves the copy as it was, and says so last.
    run = failing("", {folder.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::map<std::string, std::string> copy = contentsOf(folder);
    struct Case {
        std::string step;
        std::string said;
    };
    const Case cases[] = {
        {"setup ", "install: the set-up failed (above); "},
        {"build --tools", "install: building failed (above); "},
        {"build --program", "install: building failed (above); "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        run = failing(c.step, {});
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_TRUE(run.output.starts_with("install: updating the copy in " + folder.string() + ", ")) << run.output;
        EXPECT_TRUE(run.output.ends_with(ninja + "\n" + c.said + folder.string() + " is as it was\n")) << run.output;
        EXPECT_EQ(contentsOf(folder), copy);
    }
}

TEST_F(SharedPrefixTest, UninstallTakesOnlyThePathsOfTheInstallsLayoutWhateverTheListSays) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    // The person's files in the home folder, and Drovane laid out in the home folder itself (`cmake --install
    // --prefix ~`) or in a folder of its own, whose list then names them with their right hashes: by a path from the
    // folder, or as an absolute path.
    writeText(home() / ".ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    writeText(home() / "Documents/notes.txt", "mine\n");
    writeText(home() / "bin/other-tool", "#!/bin/sh\n");
    const std::string layout = " (not one of the paths Drovane's install lays out)\n";
    for (const fs::path& folder : {home(), home() / "Apps/drovane"}) {
        SCOPED_TRACE(folder.string());
        const std::map<std::string, std::string> before = contentsOf(home());
        ProgramResult run = cmakeInstall(folder);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        // Paths from the folder to the person's files.
        const std::string up = folder == home() ? "" : "../../";
        std::string list = readText(folder / "share/drovane/installed-files");
        std::vector<std::string> said;
        for (const std::string relative : {".ssh/id_ed25519", "Documents/notes.txt", "bin/other-tool"}) {
            const std::string hash = hexEncode(Hash::sha256(readBytes(home() / relative)));
            list += "file " + hash + " " + (home() / relative).string() + "\n";
            said.push_back("uninstall: left " + (home() / relative).string() +
                           " (named by an absolute path, which no install of Drovane's writes)\n");
            if (folder == home()) {
                list += "file " + hash + " " + relative + "\n";
                said.push_back("uninstall: left " + (home() / relative).string() + layout);
            } else {
                // Named by the path it reaches, not as the folder joined with the line.
                list += "file " + hash + " " + up + relative + "\n";
                said.push_back("uninstall: left " + (home() / relative).string() + " (not a path inside the folder)\n");
            }
        }
        // A file of the install named by way of "..", which the line naming it as the install does takes away, and,
        // in the home folder, a file of the person's named so.
        list += "file " + hexEncode(Hash::sha256(readBytes(folder / "bin/drovane-host"))) +
                " bin/../bin/drovane-host\nfile " + hexEncode(Hash::sha256(readBytes(folder / "bin/drovane"))) +
                " bin//drovane\n";
        if (folder == home()) {
            list += "file " + hexEncode(Hash::sha256(readBytes(home() / "Documents/notes.txt"))) +
                    " bin/../Documents/notes.txt\n";
            said.push_back("uninstall: left " + (home() / "Documents/notes.txt").string() +
                           " (named in the list by way of \"..\", \".\" or an empty part, which no install of "
                           "Drovane's writes)\n");
            list += "folder Documents\nfolder .ssh\n";
            said.push_back("uninstall: left " + (home() / "Documents").string() + layout);
        } else {
            list += "folder share/../../../Documents\nfolder " + (home() / "bin").string() + "\n";
            said.push_back("uninstall: left " + (home() / "Documents").string() + " (not a path inside the folder)\n");
            said.push_back("uninstall: left " + (home() / "bin").string() +
                           " (named by an absolute path, which no install of Drovane's writes)\n");
        }
        writeBytes(folder / "share/drovane/installed-files", asBytes(list));

        run = uninstall({folder.string()});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        for (const std::string& line : said) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
        EXPECT_EQ(run.output.find("/bin/drovane"), std::string::npos) << "what is gone is not named: " << run.output;
        EXPECT_EQ(run.output.find("//"), std::string::npos) << "every path named as it is: " << run.output;
        EXPECT_EQ(run.output.find("/.."), std::string::npos)
            << "every path named as the path it reaches: " << run.output;
        EXPECT_EQ(contentsOf(home()), before) << "Drovane's files gone, the person's kept: " << run.output;
    }
}

TEST_F(SharedPrefixTest, TheCopyScriptsRunStartsLosesItsEntriesToTheDocumentedCommand) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    using NativeMessagingInstaller::Browser;
    namespace Installer = NativeMessagingInstaller;
    // The copy scripts/run starts from the build folder, connected to every browser the program knows and set to
    // start at login, as the program does it, making the folders that are missing (~/.mozilla, ~/.config/autostart,
    // ...); the person's vault and settings are there before. Its entries go with the documented command, or with
    // scripts/uninstall alone once no installed copy is left.
    writeText(AppIdentity::userDataHome() / "Drovane/default.vault/vault.json", "{\"theirs\": true}\n");
    writeText(AppIdentity::userConfigHome() / "com.qorvanti.drovane/defaults.json", "{}\n");
    layOutTheRunCopy();
    const std::map<std::string, std::string> buildFolder = contentsOf(build);
    const std::map<std::string, std::string> before = contentsOf(home());
    const std::string documented = removalStep("scripts/uninstall build");
    ASSERT_FALSE(documented.empty()) << "no line in docs/INSTALLING.md removes the copy scripts/run starts";
    struct Case {
        const char* name;
        std::string command;  // run in the clone
        std::string first;    // what it says first
    };
    const Case cases[] = {
        {"the documented command", documented, ""},
        {"with no installed copy", "scripts/uninstall",
         "uninstall: found no installed copy of Drovane; taking away the entries of the copy scripts/run starts, "
         "in " +
             build.string() + "\n"},
    };
    const fs::path autostart = AppIdentity::userConfigHome() / "autostart";
    const auto connect = [&] {
        for (Browser browser : Installer::allBrowsers) Installer::install(browser, build / "bin/drovane-host");
        AutostartEntry(autostart, build / "bin/drovane", EntryFolders::ofThisUser()).setOn(true);
    };

    // The removal of an installed copy leaves them, and says what takes them away.
    const fs::path installed = home() / "Apps/drovane";
    ProgramResult run = cmakeInstall(installed);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    connect();
    run = uninstall({installed.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::string theRunCopy =
        "; that is the copy scripts/run starts, whose entries scripts/uninstall " + build.string() + " takes away)\n";
    for (const std::string& line :
         {"uninstall: left " + Installer::manifestPath(Browser::firefox).string() + " (it names " +
              (build / "bin/drovane-host").string() + theRunCopy,
          "uninstall: left " + (autostart / "com.qorvanti.drovane.desktop").string() +
              " (the start-at-login entry that starts " + (build / "bin/drovane").string() + theRunCopy})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_FALSE(fs::exists(installed.parent_path()));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect();

        run = runWithOutput({"/bin/bash", "-c", "cd \"$0\" && " + c.command, clone.root().string()},
                            {{"DROVANE_BUILD_DIR", build.string()}});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_TRUE(run.output.starts_with(c.first)) << run.output;
        const std::string made = " (a folder Drovane made for its entries)\n";
        std::vector<std::string> said = {
            "uninstall: removed " + (autostart / "com.qorvanti.drovane.desktop").string() + "\n",
            "uninstall: removed " + autostart.string() + made,
            "uninstall: removed " + (home() / ".mozilla").string() + made,
            "uninstall: removed " + (AppIdentity::userConfigHome() / "google-chrome").string() + made,
            "uninstall: left " + build.string() +
                " as it is: it is this clone's build folder, which goes when you remove the clone\n",
        };
        for (Browser browser : Installer::allBrowsers)
            said.push_back("uninstall: removed " + Installer::manifestPath(browser).string() + "\n");
        for (const std::string& line : said) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
        std::map<std::string, std::string> after = contentsOf(home());
        EXPECT_TRUE(after.erase(EntryFolders::ofThisUser().record().lexically_relative(home()).string()));
        EXPECT_EQ(after, before) << run.output;
        EXPECT_EQ(contentsOf(build), buildFolder) << "the build's own files stay";
    }
}

TEST_F(SharedPrefixTest, AnInstalledCopyTakesOverTheEntriesOfTheRunCopyAndGoesWithThemWhole) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    using NativeMessagingInstaller::Browser;
    namespace Installer = NativeMessagingInstaller;
    // A home with the folders every desktop session has; the copy scripts/run starts, connected to Chromium and
    // Firefox and set to start at login.
    for (const fs::path& folder : {AppIdentity::userDataHome(), AppIdentity::userConfigHome(),
                                   fs::path(qEnvironmentVariable("XDG_CACHE_HOME").toStdString())})
        fs::create_directories(folder);
    const std::map<std::string, std::string> before = homeButTheProgramsData();
    layOutTheRunCopy();
    for (Browser browser : {Browser::chromium, Browser::firefox})
        Installer::install(browser, build / "bin/drovane-host");
    const fs::path autostart = AppIdentity::userConfigHome() / "autostart/com.qorvanti.drovane.desktop";
    AutostartEntry(autostart.parent_path(), build / "bin/drovane", EntryFolders::ofThisUser()).setOn(true);

    // Installed and started, the copy takes the menu, the browsers and the start at login.
    const fs::path folder = home() / ".local/Apps/drovane";
    ProgramResult run = install({folder.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("install: started it;"), std::string::npos) << run.output;
    EXPECT_EQ(readText(autostart), AutostartEntry::text(folder / "bin/drovane"));
    EXPECT_NE(readText(log()).find("start-at-login entry now starts this copy: " + autostart.string()),
              std::string::npos);
    for (Browser browser : {Browser::chromium, Browser::firefox})
        EXPECT_EQ(Installer::manifestHost(browser), (folder / "bin/drovane-host").string());
    ASSERT_TRUE(quit(folder));

    // Updated, then removed: the home is as it was before the copy scripts/run starts was connected.
    run = install({}, {{"DISPLAY", ""}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    run = uninstall();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("uninstall: removed " + autostart.string() + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(homeButTheProgramsData(), before) << run.output;
}

}  // namespace
}  // namespace drovane::test
