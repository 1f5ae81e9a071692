/*
 * Tests how a session manages its list of workspaces. Switching wipes the keys of the vault left
 * behind and opens the other folder locked. Adding makes a folder inside the workspaces folder and
 * switches to it. Renaming trims the name, and removing forgets the entry, moving its folder to
 * the Trash only when that folder is the workspace's own, directly inside the workspaces folder
 * and used by no other entry. Each test builds a WorkspaceRig, saves a workspace list into its
 * settings before the session starts, and checks the session's lists, what WorkspaceStore reads
 * back and the heads-up requests made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "Session/WorkspaceStore.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"

using namespace drovane;
using drovane::test::SessionRig;
using State = VaultSession::State;
namespace fs = std::filesystem;

namespace {

// Fixed ids so expected workspaces compare equal with what the session holds; personalID is the
// active one unless startWith is told otherwise.
const UUID personalID = *UUID::parse("11111111-1111-4111-8111-111111111111");
const UUID workID = *UUID::parse("22222222-2222-4222-8222-222222222222");

// One hudRequested emission as recorded; the defaulted equality lets whole lists of them be
// compared, seconds included.
struct HUD {
    QString title, detail;
    double seconds;
    bool operator==(const HUD&) const = default;
};

// Two workspaces, "Personal" in the default vault (active, holding a vault) and "Work" in the workspaces folder
// (without a vault unless a test makes one), and the heads-up requests the session makes.
struct WorkspaceRig : SessionRig {
    // Every hudRequested emission since startWith connected to the signal, in the order made.
    std::vector<HUD> huds;

    // The last two fields are the icon and colour names, which the rename test expects back
    // unchanged when a rename is refused.
    Workspace personal() const { return {personalID, "Personal", defaultVault().string(), "home", "blue"}; }
    Workspace work() const {
        return {workID, "Work", (workspacesFolder() / "work.vault").string(), "briefcase", "orange"};
    }

    // Only the default vault exists at first; Work's folder is made only by a test that calls
    // makeVault on it.
    WorkspaceRig() { makeVault(defaultVault()); }

    // The list and active id go into the settings before start(), so the session begins with them;
    // the signal is connected after start(), so anything emitted while starting is not recorded.
    VaultSession& startWith(const std::vector<Workspace>& list, const UUID& active = personalID) {
        WorkspaceStore::save(settings, list, active);
        VaultSession& session = start();
        QObject::connect(&session, &VaultSession::hudRequested,
                         [this](const QString& title, const QString& detail, double seconds) {
                             huds.push_back({title, detail, seconds});
                         });
        return session;
    }
    // Reads the settings afresh, so a test checks what the session stored rather than its list in
    // memory.
    WorkspaceStore::Loaded stored() { return WorkspaceStore::load(settings); }
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Makes the parent folders first, so a file can be written into a folder no test has made yet.
void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << contents;
}

}  // namespace

TEST(SessionWorkspaces, SwitchingLocksTheVaultAndOpensTheOtherFolder) {
    WorkspaceRig rig;
    rig.makeVault(rig.work().path);
    VaultSession& session = rig.startWith({rig.personal(), rig.work()});
    rig.unlock();
    // An error left from before, which the switch is expected to clear.
    session.setLastError("an old error");
    // Kept so its keys can still be checked after the session has replaced its store.
    std::shared_ptr<VaultStore> personalStore = session.store();
    rig.sync().calls.clear();

    session.switchWorkspace(workID);
    EXPECT_FALSE(personalStore->isUnlocked()) << "the keys of the vault left behind are wiped";
    EXPECT_EQ(session.activeWorkspaceID(), workID);
    EXPECT_EQ(session.activeWorkspace().name, "Work");
    EXPECT_EQ(session.vaultURL(), rig.work().path);
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_NE(session.store(), personalStore);
    EXPECT_TRUE(session.items().empty());
    EXPECT_FALSE(session.lastError());
    EXPECT_EQ(rig.sync().calls, (std::vector<std::string>{"locked", "locked"}));
    // The heads-up names the workspace switched to.
    EXPECT_EQ(rig.huds, (std::vector<HUD>{{"Work", "Workspace switched", 3.2}}));
    EXPECT_EQ(rig.stored().activeID, workID) << "the choice is stored";

    rig.unlock();
    EXPECT_EQ(session.state(), State::unlocked) << "the other vault opens with its own password";
}

TEST(SessionWorkspaces, SwitchingToAFolderWithoutAVaultLeavesNoVault) {
    WorkspaceRig rig;
    VaultSession& session = rig.startWith({rig.personal(), rig.work()});
    session.switchWorkspace(workID);
    EXPECT_EQ(session.state(), State::noVault);
    EXPECT_EQ(session.store(), nullptr);
    // Switching only records the choice; the vault folder is made later by createVault.
    EXPECT_FALSE(fs::exists(rig.work().path)) << "nothing is created until a vault is made there";
}

TEST(SessionWorkspaces, SwitchesThatCannotHappenChangeNothing) {
    const struct {
        const char* name;
        UUID target;
        bool busy;
    } cases[] = {
        {"the active workspace", personalID, false},
        {"an unknown id", UUID::random(), false},
        {"while busy", workID, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceRig rig;
        VaultSession& session = rig.startWith({rig.personal(), rig.work()});
        // The unlock's background work is never run, so the session is still busy when the switch
        // is asked for.
        if (c.busy) session.unlock("a password being checked");
        session.switchWorkspace(c.target);
        EXPECT_EQ(session.activeWorkspaceID(), personalID);
        // The default vault was made but never unlocked, so an ignored switch leaves it locked.
        EXPECT_EQ(session.state(), State::locked);
        EXPECT_TRUE(rig.huds.empty());
    }
}

TEST(SessionWorkspaces, AddingAWorkspaceSwitchesToItsNewFolder) {
    WorkspaceRig rig;
    VaultSession& session = rig.startWith({rig.personal()});
    // Spaces and tabs around the name are trimmed before it is stored.
    std::optional<UUID> added = session.addWorkspace(" \tFamily \t", "heart", "pink");
    ASSERT_TRUE(added);
    ASSERT_EQ(session.workspaces().size(), 2u);
    const Workspace& family = session.workspaces()[1];
    EXPECT_EQ(family.id, *added);
    EXPECT_EQ(family.name, "Family");
    // A new workspace's folder sits directly inside the workspaces folder.
    EXPECT_EQ(fs::path(family.path).parent_path(), rig.workspacesFolder());
    EXPECT_EQ(session.activeWorkspaceID(), *added);
    EXPECT_EQ(session.state(), State::noVault);
    EXPECT_EQ(rig.stored().workspaces, session.workspaces());

    session.createVault("family password");
    rig.background.runAll();
    EXPECT_EQ(session.state(), State::unlocked);
    EXPECT_TRUE(VaultStore::exists(family.path));

    // A name that trims to nothing is refused: no id comes back and the list keeps its two
    // entries.
    EXPECT_EQ(session.addWorkspace(" \t ", "heart", "pink"), std::nullopt);
    EXPECT_EQ(session.workspaces().size(), 2u);
}

// Spaces around the name are trimmed, including the no-break and thin spaces of the second case,
// while a trailing newline is kept; a name that trims to nothing leaves name, icon and colour as
// they were.
TEST(SessionWorkspaces, RenamingTrimsSpacesAndTabsOnly) {
    const struct {
        QString name;
        std::string storedName;
        bool changed;
    } cases[] = {
        {"  Office\t", "Office", true},
        {QString::fromUtf8("\u00a0Office\u2009"), "Office", true},
        {"Office\n", "Office\n", true},
        {" \t ", "Work", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedName);
        WorkspaceRig rig;
        VaultSession& session = rig.startWith({rig.personal(), rig.work()});
        session.updateWorkspace(workID, c.name, "rocket", "green");
        const Workspace& work = session.workspaces()[1];
        EXPECT_EQ(work.name, c.storedName);
        EXPECT_EQ(work.iconName, c.changed ? "rocket" : "briefcase");
        EXPECT_EQ(work.colorName, c.changed ? "green" : "orange");
        EXPECT_EQ(rig.stored().workspaces, session.workspaces());
        // An update of the inactive workspace emits no heads-up.
        EXPECT_TRUE(rig.huds.empty()) << "renaming reopens nothing";
    }
}

TEST(SessionWorkspaces, RemovingTheActiveWorkspaceSwitchesAwayAndTrashesItsFolder) {
    WorkspaceRig rig;
    rig.makeVault(rig.work().path);
    VaultSession& session = rig.startWith({rig.personal(), rig.work()}, workID);
    rig.unlock();

    session.removeWorkspace(workID);
    EXPECT_EQ(session.workspaces(), std::vector<Workspace>{rig.personal()});
    EXPECT_EQ(session.activeWorkspaceID(), personalID);
    EXPECT_EQ(session.state(), State::locked);
    // The session switches to Personal before it trashes the removed folder, so that heads-up
    // comes first.
    EXPECT_EQ(rig.huds, (std::vector<HUD>{{"Personal", "Workspace switched", 3.2},
                                          {"Work", "Removed; its vault folder is in the Trash", 3.2}}));
    EXPECT_FALSE(session.lastError());
    EXPECT_EQ(rig.stored().workspaces, session.workspaces());

    EXPECT_FALSE(fs::exists(rig.work().path));
    // The Trash follows the freedesktop layout: the folder goes under files and a .trashinfo file
    // under info records its original Path and a DeletionDate.
    EXPECT_TRUE(VaultStore::exists(rig.trash() / "files" / "work.vault"));
    const std::string info = readFile(rig.trash() / "info" / "work.vault.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
    EXPECT_NE(info.find("\nPath=" + rig.work().path + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
}

// Work's folder was never made, so there is nothing to trash; no error is set and no Trash folder
// appears.
TEST(SessionWorkspaces, AWorkspaceWhoseFolderWasNeverMadeIsRemovedQuietly) {
    WorkspaceRig rig;
    VaultSession& session = rig.startWith({rig.personal(), rig.work()});
    session.removeWorkspace(workID);
    EXPECT_EQ(session.workspaces().size(), 1u);
    EXPECT_FALSE(session.lastError());
    EXPECT_FALSE(fs::exists(rig.trash()));
}

// Each path the session must not move: beside, above or deeper than the workspaces folder, the
// folder itself, elsewhere, or relative.
TEST(SessionWorkspaces, OnlyAWorkspacesOwnFolderInTheWorkspacesFolderIsTrashed) {
    const struct {
        const char* name;
        std::function<fs::path(const WorkspaceRig&)> folder;
    } cases[] = {
        {"beside the workspaces folder",
         [](const WorkspaceRig& rig) { return rig.dataHome() / "Drovane" / "old.vault"; }},
        {"climbing out with ..",
         [](const WorkspaceRig& rig) { return rig.workspacesFolder() / ".." / ".." / "Documents"; }},
        {"the workspaces folder itself", [](const WorkspaceRig& rig) { return rig.workspacesFolder(); }},
        {"deeper inside it", [](const WorkspaceRig& rig) { return rig.workspacesFolder() / "a" / "b.vault"; }},
        {"somewhere else", [](const WorkspaceRig& rig) { return rig.dataHome().parent_path() / "home" / "notes"; }},
        {"a relative path", [](const WorkspaceRig&) { return fs::path("relative.vault"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceRig rig;
        const fs::path folder = c.folder(rig);
        // Sets the working folder so the relative case resolves to a file outside the workspaces
        // folder.
        fs::current_path(rig.dataHome().parent_path());
        // A file in each folder that must still be there, unchanged, after the removal.
        writeFile(folder / "keep.txt", "precious");
        VaultSession& session =
            rig.startWith({rig.personal(), {workID, "Odd", folder.string(), std::nullopt, std::nullopt}});

        session.removeWorkspace(workID);
        EXPECT_EQ(session.workspaces(), std::vector<Workspace>{rig.personal()}) << "the workspace is forgotten";
        EXPECT_EQ(readFile(folder / "keep.txt"), "precious") << "nothing moved";
        EXPECT_FALSE(fs::exists(rig.trash()));
        EXPECT_FALSE(session.lastError()) << "keeping the folder is what the confirmation said, no failure";
        EXPECT_EQ(rig.huds, (std::vector<HUD>{{"Odd", "Removed; its vault folder stays where it is", 3.2}}));
    }
}

// The default vault is not inside the workspaces folder, so it stays; removing the active Personal
// first switches to Work, hence two heads-ups.
TEST(SessionWorkspaces, TheDefaultVaultIsForgottenButLeftInPlace) {
    WorkspaceRig rig;
    VaultSession& session = rig.startWith({rig.personal(), rig.work()});
    session.removeWorkspace(personalID);
    EXPECT_EQ(session.workspaces(), std::vector<Workspace>{rig.work()});
    EXPECT_TRUE(VaultStore::exists(rig.defaultVault()));
    EXPECT_FALSE(fs::exists(rig.trash()));
    EXPECT_FALSE(session.lastError());
    // The switch away from it, then what became of its folder.
    ASSERT_EQ(rig.huds.size(), 2u);
    EXPECT_EQ(rig.huds[1], (HUD{"Personal", "Removed; its vault folder stays where it is", 3.2}));
}

// Two entries point at the same path, so removing one of them must leave the folder for the other.
TEST(SessionWorkspaces, AFolderAnotherWorkspaceStillUsesIsNotTrashed) {
    WorkspaceRig rig;
    rig.makeVault(rig.work().path);
    Workspace copy = rig.work();
    copy.id = UUID::random();
    copy.name = "Work again";
    VaultSession& session = rig.startWith({rig.personal(), rig.work(), copy});
    session.removeWorkspace(workID);
    EXPECT_EQ(session.workspaces().size(), 2u);
    EXPECT_TRUE(VaultStore::exists(rig.work().path));
    EXPECT_FALSE(session.lastError());
    EXPECT_EQ(rig.huds, (std::vector<HUD>{{"Work", "Removed; its vault folder stays where it is", 3.2}}));
}

// A symlink in the workspaces folder is moved as a link; the folder it points to stays where it
// is.
TEST(SessionWorkspaces, ALinkInTheWorkspacesFolderIsTrashedWithoutWhatItPointsTo) {
    WorkspaceRig rig;
    const fs::path elsewhere = rig.dataHome().parent_path() / "home" / "vault";
    rig.makeVault(elsewhere);
    fs::create_directories(rig.workspacesFolder());
    fs::create_directory_symlink(elsewhere, rig.work().path);
    VaultSession& session = rig.startWith({rig.personal(), rig.work()});
    session.removeWorkspace(workID);
    EXPECT_FALSE(session.lastError());
    EXPECT_TRUE(fs::is_symlink(rig.trash() / "files" / "work.vault"));
    EXPECT_TRUE(VaultStore::exists(elsewhere));
}

// An unknown id is ignored, and so is a removal while the unlock is still busy; once its work has
// run the removal goes through, but the last workspace left cannot be removed.
TEST(SessionWorkspaces, RemovalsThatCannotHappenChangeNothing) {
    WorkspaceRig rig;
    rig.makeVault(rig.work().path);
    VaultSession& session = rig.startWith({rig.personal(), rig.work()});
    session.removeWorkspace(UUID::random());
    session.unlock("a password being checked");
    session.removeWorkspace(workID);
    EXPECT_EQ(session.workspaces().size(), 2u);
    rig.background.runAll();

    session.removeWorkspace(workID);
    session.removeWorkspace(personalID);
    EXPECT_EQ(session.workspaces(), std::vector<Workspace>{rig.personal()}) << "the last workspace stays";
    EXPECT_TRUE(VaultStore::exists(rig.defaultVault()));
}

// Two entries sharing one id, with different folders: a removal by that id takes out both.
TEST(SessionWorkspaces, EveryEntryWithTheIdIsRemoved) {
    WorkspaceRig rig;
    Workspace twin = rig.work();
    twin.path = (rig.workspacesFolder() / "twin.vault").string();
    VaultSession& session = rig.startWith({rig.personal(), rig.work(), twin});
    session.removeWorkspace(workID);
    EXPECT_EQ(session.workspaces(), std::vector<Workspace>{rig.personal()});
}
