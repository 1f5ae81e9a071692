// The confirmed removal of a workspace over a real session: only "Move to Trash" removes, and exactly the workspace
// that was asked for.

#include <gtest/gtest.h>

#include <filesystem>

#include "Main/WorkspaceRemoval.h"
#include "Session/WorkspaceStore.h"
#include "SessionRig.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

// Builds workspaces as the view fixture does, but starts the session without any window.
struct RemovalRig : test::SessionRig {
    Workspace personal() { return {UUID::random(), "Personal", defaultVault().string(), "home", "blue"}; }
    Workspace in(const std::string& name) {
        return {UUID::random(), name, (workspacesFolder() / (name + ".vault")).string(), std::nullopt, std::nullopt};
    }
    // The list is saved before start, so the session reads it when it starts.
    VaultSession& startWith(const std::vector<Workspace>& list, const UUID& active) {
        WorkspaceStore::save(settings, list, active);
        return start();
    }
};

}  // namespace

// The title quotes the name typographically. With nothing requested, the name inside the quotes is
// empty.
TEST(WorkspaceRemoval, TheConfirmationNamesTheWorkspaceInTypographicQuotes) {
    EXPECT_EQ(WorkspaceRemoval::confirmationTitle("Home"),
              QStringLiteral("Remove \u201CHome\u201D from this computer?"));
    test::SessionRig rig;
    WorkspaceRemoval removal(rig.start());
    EXPECT_EQ(removal.title(), QStringLiteral("Remove \u201C\u201D from this computer?"));
}

TEST(WorkspaceRemoval, MoveToTrashRemovesExactlyTheRequestedWorkspace) {
    RemovalRig rig;
    const Workspace personal = rig.personal(), work = rig.in("work"), club = rig.in("club");
    rig.makeVault(work.path);
    VaultSession& session = rig.startWith({personal, work, club}, work.id);
    WorkspaceRemoval removal(session);
    int changes = 0;
    // Counts removingChanged signals. Request and confirm each emit once, giving the 2 checked
    // below.
    QObject::connect(&removal, &WorkspaceRemoval::removingChanged, [&] { ++changes; });

    removal.request(work);
    EXPECT_EQ(removal.removing(), work);
    EXPECT_EQ(removal.title(), QStringLiteral("Remove \u201Cwork\u201D from this computer?"));
    // The list changes while the confirmation shows: the request still names the same workspace.
    session.updateWorkspace(club.id, "Club", "rocket", "red");
    removal.confirm();

    EXPECT_FALSE(removal.removing());
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(session.workspaces().size(), 2u);
    EXPECT_EQ(session.workspaces()[0], personal);
    EXPECT_EQ(session.workspaces()[1].id, club.id);
    // Removing the active workspace activates the first remaining one.
    EXPECT_EQ(session.activeWorkspaceID(), personal.id) << "the active one went: the first other one is active";
    EXPECT_EQ(WorkspaceStore::load(rig.settings).workspaces, session.workspaces());
    EXPECT_FALSE(fs::exists(work.path));
    // The folder moves to the trash under its own name.
    EXPECT_TRUE(fs::exists(rig.trash() / "files" / "work.vault"));
    EXPECT_TRUE(fs::exists(rig.trash() / "info" / "work.vault.trashinfo"));

    // A second confirm finds nothing pending and leaves the list alone.
    removal.confirm();
    EXPECT_EQ(session.workspaces().size(), 2u) << "nothing is pending any more";
}

TEST(WorkspaceRemoval, DismissingOrABusySessionRemovesNothing) {
    RemovalRig rig;
    const Workspace personal = rig.personal(), work = rig.in("work");
    rig.makeVault(personal.path);
    VaultSession& session = rig.startWith({personal, work}, personal.id);
    WorkspaceRemoval removal(session);

    removal.request(work);
    // Dismissing clears the request, so the confirm after it does nothing.
    removal.dismiss();
    EXPECT_FALSE(removal.removing());
    removal.confirm();
    EXPECT_EQ(session.workspaces().size(), 2u);

    // An unlock under way: the session refuses, and the request is still gone afterwards.
    session.unlock(QString::fromStdString(test::SessionRig::masterPassword));
    ASSERT_TRUE(session.busy());
    removal.request(work);
    // While busy the session refuses the removal, yet the request is still cleared.
    removal.confirm();
    EXPECT_FALSE(removal.removing());
    EXPECT_EQ(session.workspaces().size(), 2u);
    // Finishes the unlock so no background work outlives the test.
    rig.background.runAll();
}

TEST(WorkspaceRemoval, TheConfirmationSaysWhetherTheFolderGoesToTheTrashOrStays) {
    RemovalRig rig;
    const Workspace personal = rig.personal(), work = rig.in("work");
    VaultSession& session = rig.startWith({personal, work}, personal.id);
    WorkspaceRemoval removal(session);

    removal.request(work);
    // A folder in the workspaces folder goes to the trash: the standard message and "Move to
    // Trash".
    EXPECT_EQ(removal.pendingMessage(), WorkspaceRemoval::message);
    EXPECT_EQ(removal.pendingActionTitle(), QStringLiteral("Move to Trash"));

    // The default vault is the program's own place for it, not a workspace folder: it stays.
    removal.request(personal);
    // For the default vault, the message names its path and the button becomes plain "Remove".
    EXPECT_EQ(removal.pendingMessage(),
              QString::fromStdString("Its vault folder stays where it is (" + personal.path +
                                     "). Copies on your sync target and other computers are not touched."));
    EXPECT_EQ(removal.pendingActionTitle(), QStringLiteral("Remove"));

    // A folder another workspace names too (only an edit of the user defaults does that) stays as well.
    fs::create_directories(work.path);
    Workspace again = rig.in("again");
    again.path = work.path;
    // The same workspace trashes its folder alone, but not once another workspace names the same
    // path. keepingMessage names that other workspace.
    EXPECT_TRUE(WorkspaceRemoval::trashesFolder(work, {personal, work}));
    EXPECT_FALSE(WorkspaceRemoval::trashesFolder(work, {personal, work, again}));
    EXPECT_EQ(
        WorkspaceRemoval::keepingMessage(work, {personal, work, again}),
        QStringLiteral("Its vault folder stays where it is: the workspace \u201C") + "again" +
            QStringLiteral("\u201D uses it too. Copies on your sync target and other computers are not touched."));
}
