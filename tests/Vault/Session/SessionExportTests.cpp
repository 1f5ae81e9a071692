/*
 * Tests exporting the unlocked vault to an unencrypted JSON file, and the texts shown around an
 * export. exportItems writes exactly what VaultExport::json produces, with mode 0600, over any
 * earlier file. It counts the items written and those it could not read, and adds newly found
 * unreadable items to corruptIDs. ItemExport::plan sorts items into writable and unreadable from
 * the listed items, the corrupt ids and the unreadable files. The warning, report, file-name and
 * title functions turn those counts into words. A locked vault, no vault or an unwritable place
 * fails and writes nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "Model/JSONCoding.h"
#include "Model/VaultExport.h"
#include "Session/ItemExport.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/ErrorChecks.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"

using namespace drovane;
using drovane::test::SessionRig;
using Counts = VaultSession::ExportCounts;
namespace fs = std::filesystem;

namespace {

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so 0600 compares exactly.
mode_t modeOf(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// The time the document says it was made.
Timestamp exportedAt(const fs::path& file) {
    // Takes the time written into the file, so the expected document can be built with the same
    // timestamp.
    return *VaultExport::parseISO8601(JSONCoding::decode(test::readBytes(file)).at("exportedAt").get<std::string>());
}

struct ExportRig : SessionRig {
    test::TempDir folder;
    ExportRig() { startUnlocked(); }
};

}  // namespace

TEST(SessionExport, TheFileIsWhatTheCoreWritesWithMode0600EvenOverAnEarlierFileOfMode0644) {
    ExportRig rig;
    VaultSession& session = rig.session();
    const std::optional<UUID> travel = session.saveCategory(std::nullopt, "Travel", "airplane", "green");
    ASSERT_TRUE(travel);
    ItemOverview mail = test::loginOverview("Mail");
    mail.categoryID = *travel;
    session.save(mail, test::loginDetails("pässwörd", "first line\nsecond"));
    session.save(test::loginOverview("Bank"), test::loginDetails("1234"));

    const fs::path file = rig.folder / "export.json";
    test::writeBytes(file, Bytes{'o', 'l', 'd'});
    // An earlier file with looser permissions: the export must still leave 0600.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // Only Mail and Bank count. The category record is passed to the document as an id-to-name map
    // and is not counted as an item.
    EXPECT_EQ(session.exportItems(file), (Counts{.written = 2, .unreadable = {}}));
    EXPECT_EQ(modeOf(file), 0600u);

    std::vector<std::pair<ItemOverview, ItemDetails>> items;
    for (const ItemOverview& overview : session.items())
        items.emplace_back(overview, session.store()->details(overview.id()));
    // The expected bytes come from the session's listed items, their details read from the store,
    // and the single category's name.
    const WipingBytes expected =
        VaultExport::json(session.activeWorkspace().name, items, {{*travel, "Travel"}}, exportedAt(file));
    EXPECT_EQ(test::readBytes(file), Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(fs::directory_iterator(rig.folder.path())->path(), file);  // no temporary file stays beside it
}

TEST(SessionExport, UnreadableItemsAreLeftOutAndCountedWithThoseTheReloadCouldNotRead) {
    ExportRig rig;
    VaultSession& session = rig.session();
    std::vector<UUID> ids;
    for (const char* title : {"a", "b", "c", "d", "e"})
        ids.push_back(session.store()->save(test::loginOverview(title), test::loginDetails(title)).id());
    // One item can no longer be opened at all: the reload lists it as corrupt.
    const UUID broken = session.store()->save(test::loginOverview("f"), test::loginDetails("f")).id();
    // Overwriting f's item file with one byte makes it unopenable, so the reload lists 5 items and
    // 1 corrupt id.
    test::writeBytes(session.store()->itemsURL() / (broken.uuidString() + ".vitem"), Bytes{'x'});
    session.reload();
    ASSERT_EQ(session.items().size(), 5u);
    ASSERT_EQ(session.corruptIDs().size(), 1u);
    // c stays listed, but its details can no longer be read, which the export finds out on its
    // own.
    rig.spoilDetails(ids[2]);

    const fs::path file = rig.folder / "export.json";
    // a, b, d and e are written. Broken f and spoiled c each count once as damaged.
    const Counts counts{.written = 4,
                        .unreadable = {{ItemFileProblem::Kind::damaged}, {ItemFileProblem::Kind::damaged}}};
    EXPECT_EQ(session.exportItems(file), counts);
    const VaultExport::File written = VaultExport::File::fromJSON(JSONCoding::decode(test::readBytes(file)));
    ASSERT_EQ(written.items.size(), 4u);
    for (const VaultExport::Entry& entry : written.items) EXPECT_NE(entry.title, "c");
    // The export learnt that it cannot be opened; counted once however often it is exported.
    EXPECT_EQ(session.corruptIDs(), (std::vector<UUID>{broken, ids[2]}));
    // c is now among corruptIDs, yet a second export gives the same counts, so it is not counted
    // twice.
    EXPECT_EQ(session.exportItems(file), counts);
    // Every count of the vault agrees with the file's: six items, the one not even listed among them.
    EXPECT_EQ(session.unreadableFiles(), (std::vector<UnreadableItem>{{broken, {ItemFileProblem::Kind::damaged}}}));
    // The count is 5 listed items plus the one whose file could not even be listed.
    EXPECT_EQ(session.itemCount(), 6u);
    const ItemExport::Plan plan = ItemExport::plan(session.items(), session.corruptIDs(), session.unreadableFiles());
    // The plan's writable and unreadable items add up to the vault's count: 4 + 2 = 6.
    EXPECT_EQ(plan.writable + plan.unreadable.size(), session.itemCount());
    session.lock();
    // Locking forgets the count and the unreadable files.
    EXPECT_EQ(session.itemCount(), 0u);
    EXPECT_TRUE(session.unreadableFiles().empty());
}

TEST(ItemExportTexts, TheWarningCountsTheListedItemsThatOpenAndWhyTheOthersCannotBeRead) {
    using Kind = ItemFileProblem::Kind;
    std::vector<ItemOverview> items;
    for (const char* title : {"a", "b", "c"}) items.push_back(test::loginOverview(title));
    const UUID missing = UUID::random(), refused = UUID::random();
    // missing and refused are not among the listed items. They reach a plan only through the
    // corrupt ids, which look them up in these files.
    const std::vector<UnreadableItem> files = {{missing, {Kind::missing}}, {refused, {Kind::notReadable, EACCES}}};
    const struct {
        const char* name;
        std::vector<UUID> corrupt;
        ItemExport::Plan plan;
        const char* ending;  // of the warning's detail
    } cases[] = {
        {"all open", {}, {3, {}}, "once you have imported it."},
        {"one listed item damaged",
         {items[1].id()},
         {2, {{Kind::damaged}}},
         " 1 item cannot be read and will not be in the file: its file is damaged."},
        {"one not even listed",
         {missing},
         {3, {{Kind::missing}}},
         " 1 item cannot be read and will not be in the file: its file is missing."},
        {"two listed items damaged",
         {items[0].id(), items[2].id()},
         {1, {{Kind::damaged}, {Kind::damaged}}},
         " 2 items cannot be read and will not be in the file: their files are damaged."},
        {"each kind",
         {refused, items[0].id(), missing, items[2].id()},
         {1, {{Kind::notReadable, EACCES}, {Kind::damaged}, {Kind::missing}, {Kind::damaged}}},
         " 4 items cannot be read and will not be in the file: 2 whose file is damaged, 1 whose file is missing and "
         "1 whose file cannot be read (permission denied)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Listed items whose ids are not corrupt are writable. Each corrupt id adds a problem in
        // the corrupt list's order: damaged for a listed item, otherwise the file's own problem.
        // For "each kind": items[1] is writable, giving 1, and the four problems follow the order
        // of the ids.
        const ItemExport::Plan plan = ItemExport::plan(items, c.corrupt, files);
        EXPECT_EQ(plan, c.plan);
        const QString detail = ItemExport::warningDetail("Personal", plan.unreadable);
        // A detail with problems keeps the base warning text and only adds a sentence after it.
        EXPECT_TRUE(detail.startsWith(ItemExport::warningDetail("Personal"))) << detail.toStdString();
        EXPECT_TRUE(detail.endsWith(c.ending)) << detail.toStdString();
    }
}

// The report after the export counts as the warning does, in the rows' words: one item, several alike, and every kind
// of file that cannot be read, each named as its row names it.
TEST(ItemExportTexts, TheReportCountsWhatWasLeftOutByWhatIsWrong) {
    using Kind = ItemFileProblem::Kind;
    using RemoteCopy = ItemFileProblem::RemoteCopy;
    // A passed-over item is described by the state of its remote copy.
    const ItemFileProblem passedOver{.kind = Kind::passedOver, .remoteCopy = RemoteCopy::damaged};
    const struct {
        std::vector<ItemFileProblem> unreadable;
        const char* detail;
    } cases[] = {
        {{}, ""},
        {{{Kind::olderCopy}}, "1 item could not be read and is not in the file: its file is an older copy."},
        {{passedOver}, "1 item could not be read and is not in the file: its remote file is damaged."},
        {{{Kind::missing}, {Kind::missing}},
         "2 items could not be read and are not in the file: their files are missing."},
        {{{Kind::notReadable, EISDIR}, {Kind::notReadable, EACCES}, {Kind::notReadable, EACCES}},
         "3 items could not be read and are not in the file: 1 whose file cannot be read (it is a folder) and 2 "
         "whose file cannot be read (permission denied)."},
        {{passedOver,
          {Kind::olderCopy},
          {Kind::damaged},
          {Kind::missing},
          {Kind::notReadable, EISDIR},
          {.kind = Kind::passedOver, .remoteCopy = RemoteCopy::missing}},
         "6 items could not be read and are not in the file: 1 whose file is damaged, 1 whose file is missing, 1 "
         "whose file cannot be read (it is a folder), 1 whose file is an older copy, 1 whose remote file is damaged "
         "and 1 whose remote file is missing."},
    };
    // Groups are named in a fixed order of kinds, whatever order the input has. Unreadable files
    // are split further by their errno.
    for (const auto& c : cases) EXPECT_EQ(ItemExport::unreadableDetail(c.unreadable), c.detail) << c.detail;
}

TEST(SessionExport, ALockedVaultOrAnUnwritablePlaceWritesNothing) {
    ExportRig rig;
    VaultSession& session = rig.session();
    session.save(test::loginOverview("Mail"), test::loginDetails("pw"));
    const fs::path kept = rig.folder / "kept.json";
    test::writeBytes(kept, Bytes{'o', 'l', 'd'});

    // A place that cannot take a file: the earlier file stays whole, nothing else appears.
    EXPECT_EQ(test::ioErrorText([&] { session.exportItems(rig.folder / "missing folder" / "export.json"); }),
              "Could not write export.json.");
    // A folder with the file's name cannot be replaced by the export.
    fs::create_directory(rig.folder / "a folder.json");
    EXPECT_EQ(test::ioErrorText([&] { session.exportItems(rig.folder / "a folder.json"); }),
              "Could not write a folder.json.");

    session.lock();
    // The lock is refused before anything is written, so the earlier file keeps its bytes.
    EXPECT_EQ(test::errorKindOf([&] { session.exportItems(kept); }), VaultError::Kind::locked);
    EXPECT_EQ(test::readBytes(kept), (Bytes{'o', 'l', 'd'}));

    SessionRig noVault;
    noVault.start();
    EXPECT_EQ(test::errorKindOf([&] { noVault.session().exportItems(rig.folder / "none.json"); }),
              VaultError::Kind::locked);
    // Only kept.json and "a folder.json" are in the folder, so no failed export left a file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.folder.path()), fs::directory_iterator()), 2);
}

TEST(ItemExportTexts, TheSuggestedNameCarriesTheUTCDateAndOneItemIsSingular) {
    const struct {
        const char* workspace;
        Timestamp now;
        const char* name;
    } names[] = {
        {"Personal", 1741305600, "Drovane Personal 2025-03-07.json"},    // 2025-03-07T00:00:00Z
        {"Personal", 1741305599.9, "Drovane Personal 2025-03-06.json"},  // a moment before UTC midnight
        {"Work/Home", 1741391999, "Drovane Work-Home 2025-03-07.json"},  // still one file name
        {"Ünïcode ✓", 1741305600, "Drovane Ünïcode ✓ 2025-03-07.json"},
    };
    // The date is the UTC day of the timestamp. A slash becomes a hyphen so the name stays one
    // file name, and Unicode passes through unchanged.
    for (const auto& n : names) EXPECT_EQ(ItemExport::suggestedFileName(n.workspace, n.now), n.name) << n.name;

    // Only a count of exactly 1 takes the singular; 0 is plural.
    EXPECT_EQ(ItemExport::warningMessage(0), "Export 0 items without encryption?");
    EXPECT_EQ(ItemExport::warningMessage(1), "Export 1 item without encryption?");
    EXPECT_EQ(ItemExport::warningDetail("Personal"),
              "The file holds every password, key and note of \u201cPersonal\u201d in plain text. Anyone who opens "
              "it can read them. Keep it somewhere safe and delete it once you have imported it.");
    const struct {
        size_t count;
        const char* exported;
    } counts[] = {
        {0, "Exported 0 items"},
        {1, "Exported 1 item"},
        {2, "Exported 2 items"},
        {21, "Exported 21 items"},
    };
    for (const auto& c : counts) EXPECT_EQ(ItemExport::exportedTitle(c.count), c.exported);
}
