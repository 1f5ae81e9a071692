/*
 * Tests ItemEditorForm, the editable state behind the item editor. It holds text for the title,
 * user name and comma-separated URLs and tags, plus a field map, a sync choice and flags. A form
 * is made with forNewItem or forExisting, edited through its public members, and turned into an
 * overview and details by build, which may be given a clock. canSave says whether saving is
 * offered. The last test stores each built type in a real vault and checks that reopening and
 * rebuilding gives the same item.
 */
#include <gtest/gtest.h>

#include "Session/ItemEditorForm.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"

namespace drovane {
namespace {

using Choice = SyncCoordinator::ItemSyncChoice;
using List = std::vector<std::string>;

// A time with a fraction below a millisecond, so the checks show the built dates pass through
// millisecondPrecision.
Timestamp fixedNow() { return 1700000000.12345; }

TEST(ItemEditorForm, ListRuleSplitsTrimsAndDropsBlankPieces) {
    struct Case {
        const char* text;
        List expected;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a.com", {"a.com"}},
        {" a.com , \tb.com\t", {"a.com", "b.com"}},
        {"a.com,,b.com,", {"a.com", "b.com"}},
        {",  ,x,", {"x"}},
        {"B.com, a.com, B.com", {"B.com", "a.com", "B.com"}},  // no lower-casing, sorting or de-duplication
        {"not an address, two words", {"not an address", "two words"}},
        {"line\n, x", {"line\n", "x"}},  // only spaces and tabs are trimmed
    };
    // Pieces are split on commas, trimmed of spaces and tabs, and dropped if blank; order, case
    // and duplicates are kept.
    for (const auto& c : cases) EXPECT_EQ(ItemEditorForm::listFromCommaText(c.text), c.expected) << c.text;
}

TEST(ItemEditorForm, HeightsFollowTypeSyncRowAndMainWindow) {
    struct Case {
        ItemType type;
        bool sync;
        std::optional<double> window;
        double expected;
    } cases[] = {
        {ItemType::login, true, 700, 644},
        {ItemType::login, true, std::nullopt, 624},
        {ItemType::secureNote, false, std::nullopt, 560},
        {ItemType::login, false, 1000, 850},
        {ItemType::apiKey, true, 2000, 596},
        {ItemType::sshKey, false, 300, 244},
    };
    // The expected heights are fixed numbers per type, sync row and window height, so a change to
    // the editor's layout shows up here.
    for (const auto& c : cases)
        EXPECT_EQ(ItemEditorForm::editorHeight(c.type, c.sync, c.window), c.expected) << c.type.rawValue();
}

TEST(ItemEditorForm, SaveIsOfferedOnlyForANonBlankTitleAndReadableDetails) {
    struct Case {
        const char* title;
        bool unreadable;
        bool expected;
    } cases[] = {
        {"", false, false}, {" \t ", false, false}, {"x", false, true}, {"\n", false, true}, {"Bank", true, false}};
    for (const auto& c : cases) {
        // Each case starts a fresh form, so no title or flag carries over.
        auto form = ItemEditorForm::forNewItem(ItemType::login, std::nullopt);
        form.title = c.title;
        form.detailsUnreadable = c.unreadable;
        EXPECT_EQ(form.canSave(), c.expected) << c.title;
    }
}

TEST(ItemEditorForm, NewItemBuildsTrimmedTitleListsAndNonEmptyFields) {
    UUID category = UUID::random();
    auto form = ItemEditorForm::forNewItem(ItemType::login, category);
    EXPECT_EQ(form.categoryID, category);
    EXPECT_EQ(form.syncChoice, Choice::followCategory);
    form.title = "  Bank\t";
    // A user name of one space is kept as it is; only the empty string becomes no user name, as
    // checked at the end.
    form.username = " ";
    form.urls = " bank.example , ,login.bank.example,";
    form.tags = "money";
    form.favorite = true;
    form.bundleIDs = {"org.example.Bank"};
    // At build the empty notes field is dropped, while the password keeps its spaces.
    form.fields = {{"password", "  spaced  "}, {"notes", ""}, {"totpSeed", "JBFHX9CSUMMI2IFV"}};

    auto result = form.build(&fixedNow);
    const ItemOverview& o = result.overview;
    EXPECT_EQ(o.type, ItemType::login);
    EXPECT_EQ(o.title, "Bank");
    EXPECT_EQ(o.username, " ");
    EXPECT_EQ(o.urls, (List{"bank.example", "login.bank.example"}));
    EXPECT_EQ(o.tags, List{"money"});
    EXPECT_TRUE(o.favorite);
    EXPECT_EQ(o.categoryID, category);
    EXPECT_EQ(o.bundleIDs, List{"org.example.Bank"});
    EXPECT_EQ(o.createdAt, millisecondPrecision(fixedNow()));
    EXPECT_EQ(o.updatedAt, millisecondPrecision(fixedNow()));
    EXPECT_EQ(result.details.fields, (ItemFields{{"password", "  spaced  "}, {"totpSeed", "JBFHX9CSUMMI2IFV"}}));
    EXPECT_TRUE(result.details.history.empty());
    // Each build of a new form makes a different item, so a new form should be built once per
    // save.
    EXPECT_NE(form.build(&fixedNow).overview.id(), o.id());  // every new item gets its own id

    form.username = "";
    EXPECT_EQ(form.build(&fixedNow).overview.username, std::nullopt);
}

TEST(ItemEditorForm, EditingKeepsIdAndDatesAndOpensFromTheStoredItem) {
    ItemOverview item(UUID::random(), ItemType::apiKey, "Old", std::string("me"), {"a.com", "b.com"}, {"x.y"},
                      {"t1", "t2"}, std::nullopt, false, 1000.5, 2000.25);
    ItemDetails details({{"apiKey", "k"}, {"secret", "s"}}, {});
    auto form = ItemEditorForm::forExisting(item, details, Choice::never);
    // Lists are joined with a comma and a space, which listFromCommaText splits back into the same
    // list.
    EXPECT_EQ(form.urls, "a.com, b.com");
    EXPECT_EQ(form.tags, "t1, t2");
    EXPECT_EQ(form.username, "me");
    EXPECT_EQ(form.fields, details.fields);
    EXPECT_EQ(form.syncChoice, Choice::never);
    EXPECT_TRUE(form.revealed.empty());
    EXPECT_TRUE(form.canSave());

    // An emptied field is dropped from the details, while the id and both stored dates stay, with
    // no fresh updatedAt from the clock.
    form.fields["secret"] = "";
    auto result = form.build(&fixedNow);
    EXPECT_EQ(result.overview.id(), item.id());
    EXPECT_EQ(result.overview.createdAt, 1000.5);
    EXPECT_EQ(result.overview.updatedAt, 2000.25);
    EXPECT_EQ(result.overview.urls, item.urls);
    EXPECT_EQ(result.details.fields, (ItemFields{{"apiKey", "k"}}));
}

TEST(ItemEditorForm, UnreadableDetailsOpenAnEditorThatCannotSave) {
    ItemOverview item(UUID::random(), ItemType::login, "Bank", std::nullopt, {}, {}, {}, std::nullopt, false, 1, 1);
    // Absent details open a form with no fields and canSave false, even though the title is set.
    auto form = ItemEditorForm::forExisting(item, std::nullopt, Choice::followCategory);
    EXPECT_TRUE(form.detailsUnreadable);
    EXPECT_TRUE(form.fields.empty());
    EXPECT_FALSE(form.canSave());
}

TEST(ItemEditorForm, ImportedLabelFillsOnlyABlankTitleAndAnEmptyUserName) {
    TOTP::Label both{"Example", "ann@example.com"};
    struct Case {
        const char* title;
        const char* username;
        std::optional<TOTP::Label> label;
        const char* expectedTitle;
        const char* expectedUsername;
    } cases[] = {
        {" \t", "", both, "Example", "ann@example.com"},
        {"x", " ", both, "x", " "},
        {"", "", std::nullopt, "", ""},
        {"", "", TOTP::Label{std::nullopt, "ann"}, "", "ann"},
        {"", "bob", TOTP::Label{"Example", std::nullopt}, "Example", "bob"},
    };
    // A title counts as blank after trimming, but a user name only when empty, so one space is
    // kept. Each part of the label fills its own field independently.
    for (const auto& c : cases) {
        auto form = ItemEditorForm::forNewItem(ItemType::login, std::nullopt);
        form.title = c.title;
        form.username = c.username;
        form.applyImportedLabel(c.label);
        EXPECT_EQ(form.title, c.expectedTitle);
        EXPECT_EQ(form.username, c.expectedUsername);
    }
}

TEST(ItemEditorForm, EverySavedTypeRoundTripsThroughARealVault) {
    test::SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    for (ItemType type : ItemType::allCases()) {
        auto form = ItemEditorForm::forNewItem(type, std::nullopt);
        form.title = "Item " + type.rawValue();
        form.username = "user";
        form.urls = "a.example, b.example";
        form.tags = "t";
        // Every field key of the type is filled, so a field lost on the way through the store
        // shows up in the comparison.
        for (const auto& key : type.fieldKeys()) form.fields[key] = "value of " + key;
        auto result = form.build();
        ItemOverview stored = session.store()->save(result.overview, result.details);
        ItemDetails read = session.store()->details(stored.id());
        EXPECT_EQ(read.fields, result.details.fields) << type.rawValue();

        // Reopening the stored item and building with no edits must give back exactly the stored
        // overview and fields, for every type.
        auto again = ItemEditorForm::forExisting(stored, read, Choice::followCategory);
        EXPECT_EQ(again.build().overview, stored) << type.rawValue();
        EXPECT_EQ(again.build().details.fields, read.fields) << type.rawValue();
    }
}

}  // namespace
}  // namespace drovane
