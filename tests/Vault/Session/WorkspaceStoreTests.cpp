/*
 * Tests how WorkspaceStore keeps the workspace list and the active workspace in an AppSettings
 * backed by a UserDefaults JSON file in a temporary folder. load reads the stored list text and
 * active id. When the list is empty or unusable, it falls back to one "Personal" workspace in the
 * vault folder and sets aside a stored value it cannot read under unreadableListKey. It always
 * writes back what it returns, in canonical form. save writes compact JSON text and leaves out
 * look fields that are absent. newPath only hands out a name and creates nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "AppIdentity.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Session/WorkspaceStore.h"
#include "Support/TempDir.h"

using namespace drovane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Fixed ids. The second is written in upper case, the form load and save write back, so lower-case
// input can be checked against it.
const UUID firstID = *UUID::parse("11111111-2222-4333-8444-555555555555");
const UUID secondID = *UUID::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");

// Members are built in declaration order: the temporary folder, then the defaults file inside it,
// then the settings that read it.
class WorkspaceStoreTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};

    // The raw text stored under each key, read through AppSettings as the store reads it.
    std::optional<std::string> storedList() const { return settings.string(AppSettings::workspacesKey); }
    std::optional<std::string> storedActive() const { return settings.string(AppSettings::activeWorkspaceKey); }

    // Checks the fallback list and that load wrote it back. Being a void helper, a failed ASSERT
    // leaves only this helper, not the calling test.
    void expectTheDefaultList(const WorkspaceStore::Loaded& loaded) {
        ASSERT_EQ(loaded.workspaces.size(), 1u);
        const Workspace& only = loaded.workspaces[0];
        EXPECT_EQ(only.name, "Personal");
        // vaultURL follows vaultPathKey when it is set, as the vault path test below shows.
        EXPECT_EQ(only.path, settings.vaultURL().string());
        EXPECT_EQ(only.iconName, "home");
        EXPECT_EQ(only.colorName, "blue");
        EXPECT_EQ(loaded.activeID, only.id);
        // Written back at once, replacing what was there.
        EXPECT_EQ(storedList(), "[" + only.toJSON().dump() + "]");
        EXPECT_EQ(storedActive(), only.id.uuidString());
    }
};

}  // namespace

TEST_F(WorkspaceStoreTest, AFirstLaunchStoresOnePersonalWorkspaceInTheDefaultVaultFolder) {
    WorkspaceStore::Loaded loaded = WorkspaceStore::load(settings);
    expectTheDefaultList(loaded);
    EXPECT_EQ(loaded.workspaces[0].path, AppIdentity::defaultVaultURL().string());
    // Pins the exact text: member order id, name, path, iconName, colorName, and no whitespace.
    EXPECT_EQ(*storedList(), "[{\"id\":\"" + loaded.activeID.uuidString() + "\",\"name\":\"Personal\",\"path\":\"" +
                                 AppIdentity::defaultVaultURL().string() +
                                 "\",\"iconName\":\"home\",\"colorName\":\"blue\"}]");
    // The id is kept: the next launch finds the same workspace.
    EXPECT_EQ(WorkspaceStore::load(settings).activeID, loaded.activeID);
}

TEST_F(WorkspaceStoreTest, TheDefaultWorkspaceLivesInVaultPathWhenItIsSet) {
    // A set vault path replaces the default vault folder as the default workspace's location.
    defaults.set(AppSettings::vaultPathKey, "/srv/vaults/mine");
    EXPECT_EQ(WorkspaceStore::load(settings).workspaces.at(0).path, "/srv/vaults/mine");
}

TEST_F(WorkspaceStoreTest, AListRoundTripsInOrderAndAWorkspaceWithoutALookIsWrittenWithoutOne) {
    // The first workspace has no icon or colour. The second has a name with quotes, which must be
    // escaped and read back unchanged.
    const std::vector<Workspace> list = {
        {firstID, "Work", "/home/u/work.vault", std::nullopt, std::nullopt},
        {secondID, "Family \"shared\"", "/home/u/family.vault", "heart", "pink"},
    };
    WorkspaceStore::save(settings, list, secondID);
    // Absent look fields are left out entirely, not written as null.
    EXPECT_EQ(
        *storedList(),
        R"([{"id":"11111111-2222-4333-8444-555555555555","name":"Work","path":"/home/u/work.vault"},)"
        R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","name":"Family \"shared\"","path":"/home/u/family.vault",)"
        R"("iconName":"heart","colorName":"pink"}])");
    EXPECT_EQ(storedActive(), "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");

    WorkspaceStore::Loaded loaded = WorkspaceStore::load(settings);
    // Order is kept: the list loads back equal, element by element.
    EXPECT_EQ(loaded.workspaces, list);
    EXPECT_EQ(loaded.activeID, secondID);
}

TEST_F(WorkspaceStoreTest, ElementsAreReadLeniently) {
    // Lower-case ids, null looks and unknown members are all accepted.
    defaults.set(AppSettings::workspacesKey,
                 R"([{"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","name":"A","path":"/a","iconName":null,)"
                 R"("colorName":null,"pinned":true}])");
    WorkspaceStore::Loaded loaded = WorkspaceStore::load(settings);
    ASSERT_EQ(loaded.workspaces.size(), 1u);
    EXPECT_EQ(loaded.workspaces[0], (Workspace{secondID, "A", "/a", std::nullopt, std::nullopt}));
    EXPECT_EQ(*storedList(), R"([{"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","name":"A","path":"/a"}])");
}

// Any single bad element rejects the whole list, as the case with one good and one pathless
// element shows. An empty list is readable, so it gets the default without being kept aside.
TEST_F(WorkspaceStoreTest, AnUnusableListGivesTheDefaultListAndAnUnreadableOneIsKeptAside) {
    struct Case {
        const char* what;
        // json, so a case can store text or a JSON value of another type. A C string here becomes
        // JSON text.
        json stored;
        bool unreadable;
    };
    const Case cases[] = {
        {"an empty list", "[]", false},
        {"an element without a path",
         R"([{"id":"11111111-2222-4333-8444-555555555555","name":"A","path":"/a"},)"
         R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","name":"B"}])",
         true},
        {"an id that is no UUID", R"([{"id":"work","name":"A","path":"/a"}])", true},
        {"a name that is no text", R"([{"id":"11111111-2222-4333-8444-555555555555","name":7,"path":"/a"}])", true},
        {"an element that is no object", R"([["11111111-2222-4333-8444-555555555555","A","/a"]])", true},
        {"text that is no JSON", "[{\"id\":", true},
        {"a list stored as JSON instead of text", json::array(), true},
        {"a number", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each case, so an earlier case's kept value cannot satisfy this case's
        // check.
        defaults.remove(WorkspaceStore::unreadableListKey);
        defaults.set(AppSettings::workspacesKey, c.stored);
        expectTheDefaultList(WorkspaceStore::load(settings));
        // Only unreadable values are kept, and they are kept exactly as stored.
        if (c.unreadable)
            EXPECT_EQ(defaults.object(WorkspaceStore::unreadableListKey), c.stored);
        else
            EXPECT_EQ(defaults.object(WorkspaceStore::unreadableListKey), std::nullopt);
    }
}

// A stored active id counts when it parses as a UUID in any letter case and names a listed
// workspace. Otherwise the first workspace is active, and load writes its id back.
TEST_F(WorkspaceStoreTest, TheActiveWorkspaceIsTheNamedOneOfTheListElseTheFirst) {
    const std::vector<Workspace> list = {{firstID, "One", "/one", std::nullopt, std::nullopt},
                                         {secondID, "Two", "/two", std::nullopt, std::nullopt}};
    struct Case {
        json stored;  // null: absent
        UUID expected;
    };
    const Case cases[] = {
        {"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", secondID},
        {"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", secondID},
        {"99999999-2222-4333-8444-555555555555", firstID},  // not in the list
        {"two", firstID},
        {42, firstID},
        {nullptr, firstID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // Resets list and active id each round. The raw active value is then written over them.
        WorkspaceStore::save(settings, list, firstID);
        defaults.set(AppSettings::activeWorkspaceKey, c.stored);
        WorkspaceStore::Loaded loaded = WorkspaceStore::load(settings);
        EXPECT_EQ(loaded.workspaces, list);
        EXPECT_EQ(loaded.activeID, c.expected);
        EXPECT_EQ(storedActive(), c.expected.uuidString());
    }
}

// Each call gives a new lower-case version-4 UUID name with ".vault", as a direct child of the
// workspaces folder. The folder is not created on disk.
TEST_F(WorkspaceStoreTest, ANewWorkspaceFolderIsAFreshLowerCaseNameInTheWorkspacesFolderAndIsNotCreated) {
    const std::string first = WorkspaceStore::newPath();
    const std::string second = WorkspaceStore::newPath();
    EXPECT_NE(first, second);
    for (const fs::path& path : {fs::path(first), fs::path(second)}) {
        EXPECT_EQ(path.parent_path(), AppIdentity::workspacesURL());
        EXPECT_TRUE(
            std::regex_match(path.filename().string(),
                             std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.vault")))
            << path;
        EXPECT_FALSE(fs::exists(path));
    }
}
