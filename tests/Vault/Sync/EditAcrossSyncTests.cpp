// Two computers keep one vault through a real store (a folder, a bare git repository, Apache's WebDAV, Ceph's S3
// gateway). Computer A is the sync engine alone; computer B is the program: its session, the Edit sheet, the item
// page, the list's quick actions and the browser bridge over it, and its syncs take the changes into the session as
// the synchroniser's do. B reads an item in one of the program's ways; A changes the item and syncs; B's sync takes
// that change while B's read is still open; then B saves. Whatever field A changed, its value stays on both
// computers after both sync: current, or, where B changed the same field, in the history under the "conflict" tag.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <functional>

#include "Bridge/BridgeHandler.h"
#include "Bridge/BrowserIntegration.h"
#include "CoordinatorRig.h"
#include "Main/ItemQuickActions.h"
#include "Main/MainWindowState.h"
#include "Platform/DesktopEntries.h"
#include "Session/Clipboard.h"
#include "Session/Executor.h"
#include "Store/DeviceID.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/SyncEngine.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/ItemSheets.h"
#include "VaultCore/Sync/Simulation/RealStoreRemotes.h"

namespace drovane::test {
namespace {

struct Store {
    const char* label;
    std::function<RemoteOpener()> makeRemote;
    std::function<void()> startServer;
};

void PrintTo(const Store& store, std::ostream* out) { *out << store.label; }

bool has(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

using Change = std::function<void(ItemOverview&, ItemDetails&)>;

// A's change of one field, and where it shows.
struct FieldChange {
    const char* field;
    Change change;
    std::function<bool(const ItemOverview&, const ItemDetails&)> current;  // A's value is the item's
    std::function<bool(const ItemDetails&)> earlier;                       // A's value is in the history
};

bool inHistory(const ItemDetails& details, const std::string& field, const std::string& value) {
    return std::any_of(details.history.begin(), details.history.end(),
                       [&](const SecretRevision& r) { return r.field == field && r.value == value; });
}

const FieldChange fieldChanges[] = {
    {"the password", [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from-a"; },
     [](const ItemOverview&, const ItemDetails& d) { return d.fields.at("password") == "from-a"; },
     [](const ItemDetails& d) { return inHistory(d, "password", "from-a"); }},
    {"the notes", [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; },
     [](const ItemOverview&, const ItemDetails& d) { return d.fields.at("notes") == "notes from a"; },
     [](const ItemDetails& d) { return inHistory(d, "notes", "notes from a"); }},
    {"the username", [](ItemOverview& o, ItemDetails&) { o.username = "a@example.com"; },
     [](const ItemOverview& o, const ItemDetails&) { return o.username == "a@example.com"; },
     [](const ItemDetails& d) { return inHistory(d, "username", "a@example.com"); }},
    {"a URL", [](ItemOverview& o, ItemDetails&) { o.urls = {"https://a.example.com"}; },
     [](const ItemOverview& o, const ItemDetails&) {
         return o.urls == std::vector<std::string>{"https://a.example.com"};
     },
     [](const ItemDetails&) { return false; }},
    {"the title", [](ItemOverview& o, ItemDetails&) { o.title += " from a"; },
     [](const ItemOverview& o, const ItemDetails&) { return o.title.ends_with(" from a"); },
     [](const ItemDetails& d) {
         return std::any_of(d.history.begin(), d.history.end(),
                            [](const SecretRevision& r) { return r.field == "title" && r.value.ends_with(" from a"); });
     }},
    {"a tag", [](ItemOverview& o, ItemDetails&) { o.tags.push_back("from-a"); },
     [](const ItemOverview& o, const ItemDetails&) { return has(o.tags, "from-a"); },
     [](const ItemDetails&) { return false; }},
};

class EditAcrossSync : public testing::TestWithParam<Store> {
  public:
    // What B's way of reading and saving changed, and whether it changed the item's password.
    struct Way {
        const char* name;
        bool changesPassword;
        // Reads the item as the way does; returns the save, to be made later.
        std::function<std::function<void()>(EditAcrossSync&, const UUID&)> open;
        // B's change shows in the item (B's copy after its save).
        std::function<bool(EditAcrossSync&, const ItemOverview&, const ItemDetails&)> applied;
    };

    void SetUp() override {
        ASSERT_TRUE(serverStarted(GetParam().startServer));
        openRemote = GetParam().makeRemote();
        a = SyncComputer::withNewVault(0, folders / "a.vault", openRemote);
        a.sync();
        // B joins the vault, then the program starts over it and unlocks.
        SyncEngine::bootstrap(*openRemote(1), b.defaultVault(), password(SessionRig::masterPassword),
                              DeviceID::current(b.defaults))
            ->lock();
        b.startCoordinator();
        b.unlock();
        handler = BridgeHandler::make({.session = b.session(),
                                       .settings = b.settings,
                                       .clipboard = clipboard,
                                       .showMainWindow = [] {},
                                       .showSettings = [] {},
                                       .now = [] { return now(); }});
    }

    void TearDown() override {
        page.reset();
        sheets.reset();
        host.reset();
    }

    // A sync of B as its synchroniser runs one: the engine over the session's store, then the session takes in what
    // changed and the screens follow; or not yet, as when the person acts before they have.
    SyncReport syncB(bool screensFollow = true) {
        SyncReport report = computerB().sync();
        if (screensFollow) followSync();
        return report;
    }

    // B's vault as the sync engine reaches it.
    SyncComputer computerB() {
        return SyncComputer{1, DeviceID::current(b.defaults), b.defaultVault(), openRemote, b.session().store()};
    }

    void followSync() {
        b.session().reloadChanges();
        settle();
    }

    void settle() {
        b.background.runAll();
        b.time.runDue();
        QApplication::processEvents();
    }

    // A login made on A and taken by B.
    UUID itemOnBoth(const std::string& title) {
        const UUID id = a.add(title, "pw-0");
        a.edit(id, [](ItemOverview& o, ItemDetails& d) {
            o.username = "ann@example.com";
            o.urls = {"https://y.example.com"};
            o.tags = {"home"};
            d.fields["notes"] = "notes-0";
        });
        a.sync();
        syncB();
        return id;
    }

    ItemOverview listed(const UUID& id) {
        auto found = std::ranges::find(b.session().items(), id, &ItemOverview::id);
        if (found == b.session().items().end()) throw std::runtime_error("B does not list the item");
        return *found;
    }

    // The Edit sheet of the item, over a host window, as the main window presents it; the item page behind it.
    ItemEditor* openSheet(const UUID& id) {
        host = std::make_unique<QWidget>();
        state = std::make_unique<MainWindowState>(b.settings);
        sheets = std::make_unique<ItemSheets>(*state, b.session(), nullptr, imageReader, ItemSheets::Applications{},
                                              host.get());
        openPage(id);
        state->setEditing(listed(id));
        return sheets->editEditor();
    }

    ItemDetailView* openPage(const UUID& id) {
        page = std::make_unique<ItemDetailView>(listed(id),
                                                ItemPageServices{.session = b.session(),
                                                                 .clipboard = clipboard,
                                                                 .settings = b.settings,
                                                                 .scheduler = b.time,
                                                                 .applications = applications,
                                                                 .openAddress = [](const QString&) {}},
                                                [] {});
        settle();  // the page loads its details
        return page.get();
    }

    // Types into a one-line field of the sheet as a person does.
    static void type(ItemEditor* editor, const std::string& key, const QString& text) {
        auto* field = qobject_cast<QLineEdit*>(editor->fieldEditor(key));
        ASSERT_NE(field, nullptr) << key;
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    static void typeNotes(ItemEditor* editor, const QString& text) {
        auto* notes = qobject_cast<QPlainTextEdit*>(editor->fieldEditor("notes"));
        ASSERT_NE(notes, nullptr);
        notes->selectAll();
        QTest::keyClicks(notes, text);
    }

    // Return in the sheet: its save, and the sheet closes once the item is kept.
    void pressReturn(ItemEditor* editor) {
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }

    // B sends what it saved, A takes it: both hold the same item files.
    void bothSync() {
        syncB();
        a.sync();
        EXPECT_EQ(a.itemFiles(), computerB().itemFiles());
    }

    struct Copies {
        VaultStore::ItemCopy onA, onB;
    };
    Copies copiesOf(const UUID& id) { return {a.vault->readForEdit(id), b.session().store()->readForEdit(id)}; }

    TempDir folders;
    RemoteOpener openRemote;
    SyncComputer a;
    CoordinatorRig b;
    Clipboard clipboard{b.fakeClipboard, b.time};
    TempDir desktop;
    DesktopEntries applications{{desktop.path().string()}};
    std::shared_ptr<BridgeHandler> handler;
    CallingThreadExecutor imageReader;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<MainWindowState> state;
    std::unique_ptr<ItemSheets> sheets;
    std::unique_ptr<ItemDetailView> page;
    std::string rotatedFrom;  // the password the page showed before Rotate
};

const EditAcrossSync::Way ways[] = {
    {"the Edit sheet open across the sync", true,
     [](EditAcrossSync& t, const UUID& id) -> std::function<void()> {
         ItemEditor* editor = t.openSheet(id);
         return [&t, editor] {
             EditAcrossSync::type(editor, "password", "from-b");
             t.pressReturn(editor);
             EXPECT_EQ(t.sheets->editSheet(), nullptr) << "the sheet closes once the item is kept";
         };
     },
     [](EditAcrossSync&, const ItemOverview&, const ItemDetails& d) { return d.fields.at("password") == "from-b"; }},
    {"the item page's Rotate", true,
     [](EditAcrossSync& t, const UUID& id) -> std::function<void()> {
         ItemDetailView* page = t.openPage(id);
         t.rotatedFrom = page->details()->fields.at("password");
         return [&t, page] {
             page->rotatePill()->click();
             t.settle();
         };
     },
     [](EditAcrossSync& t, const ItemOverview&, const ItemDetails& d) {
         const std::string& password = d.fields.at("password");
         return password.size() == 24 && password != t.rotatedFrom && password != "from-a" &&
                inHistory(d, "password", t.rotatedFrom);
     }},
    {"Add to favorites in the list", false,
     [](EditAcrossSync& t, const UUID& id) -> std::function<void()> {
         const ItemOverview shown = t.listed(id);  // the row the menu opened on
         return [&t, shown] {
             ItemQuickActions(t.b.session(), t.clipboard, t.b.settings)
                 .perform(ItemQuickActions::Action::toggleFavorite, shown);
             t.settle();
         };
     },
     [](EditAcrossSync&, const ItemOverview& o, const ItemDetails&) { return o.favorite; }},
    {"a browser's save of a login on its site", false,
     [](EditAcrossSync& t, const UUID& id) -> std::function<void()> {
         const ItemOverview shown = t.listed(id);
         return [&t, shown] {
             nlohmann::json request{{"id", 7},
                                    {"type", "save"},
                                    {"origin", BrowserIntegration::chromiumOrigin()},
                                    {"url", shown.urls.front() + "/login"},
                                    {"username", *shown.username},
                                    {"password", "from-browser"}};
             const std::string text = request.dump();
             std::optional<BridgeRequest> decoded = BridgeRequest::decode(asBytes(text));
             ASSERT_TRUE(decoded);
             std::optional<BridgeResponse> reply;
             t.handler->handle(std::move(*decoded), [&](BridgeResponse response) { reply = std::move(response); });
             t.settle();
             ASSERT_TRUE(reply);
             EXPECT_FALSE(reply->error);
         };
     },
     // The browser saves a login of its own: the item itself is left as it was.
     [](EditAcrossSync& t, const ItemOverview& o, const ItemDetails&) {
         return std::ranges::count_if(t.b.session().items(), [&](const ItemOverview& item) {
                    return item.id() != o.id() && item.title == "example.com" && has(item.tags, "browser");
                }) >= 1;
     }},
};

TEST_P(EditAcrossSync, AnotherComputersChangeTakenWhileAnItemIsOpenStays) {
    int row = 0;
    for (const Way& way : ways) {
        for (const FieldChange& field : fieldChanges) {
            SCOPED_TRACE(std::string("A changes ") + field.field + ", B saves through " + way.name);
            const UUID y = itemOnBoth("item " + std::to_string(++row));
            std::function<void()> save = way.open(*this, y);
            a.edit(y, field.change);
            a.sync();
            // B's sync takes A's change; the person acts before the page or the list shows it.
            EXPECT_EQ(syncB(false).pulled, 1);
            save();
            followSync();
            bothSync();

            const Copies copies = copiesOf(y);
            for (const VaultStore::ItemCopy* copy : {&copies.onA, &copies.onB}) {
                const bool both = way.changesPassword && std::string(field.field) == "the password";
                if (both) {
                    EXPECT_TRUE(field.earlier(copy->details)) << "A's value in the history";
                    EXPECT_TRUE(has(copy->overview.tags, "conflict"));
                } else {
                    EXPECT_TRUE(field.current(copy->overview, copy->details)) << "A's value is current";
                    EXPECT_FALSE(has(copy->overview.tags, "conflict")) << "nothing was changed on both";
                }
                EXPECT_TRUE(way.applied(*this, copy->overview, copy->details)) << "B's change";
            }
            if (page && page->overview().id() == y) {
                // What the person sees after the save: the item as merged.
                EXPECT_EQ(page->overview(), copies.onB.overview);
                EXPECT_EQ(page->details(), copies.onB.details);
            }
            TearDown();
        }
    }
}

// Both change the notes: B's save is the later, so its notes are current; A's lead the history, and the item carries
// the "conflict" tag on both computers, as the page shows.
TEST_P(EditAcrossSync, BothChangingTheNotesKeepBothUnderTheConflictTag) {
    const UUID y = itemOnBoth("both");
    ItemEditor* editor = openSheet(y);
    a.edit(y, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; });
    a.sync();
    syncB();
    typeNotes(editor, "notes from b");
    pressReturn(editor);
    EXPECT_TRUE(page->metaTexts().back().contains("#conflict"));
    bothSync();

    const Copies copies = copiesOf(y);
    for (const VaultStore::ItemCopy* copy : {&copies.onA, &copies.onB}) {
        EXPECT_EQ(copy->details.fields.at("notes"), "notes from b");
        EXPECT_TRUE(inHistory(copy->details, "notes", "notes from a"));
        EXPECT_TRUE(has(copy->overview.tags, "conflict"));
    }
}

// Nothing changed while the sheet was open: B's save is written as it is and goes up as it is; nothing merges.
TEST_P(EditAcrossSync, SaveOfAnItemNobodyChangedMeanwhileMergesNothing) {
    const UUID y = itemOnBoth("alone");
    ItemEditor* editor = openSheet(y);
    a.edit(itemOnBoth("another item"), [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "elsewhere"; });
    a.sync();
    syncB();
    type(editor, "password", "from-b");
    pressReturn(editor);

    const SyncReport sent = syncB();
    EXPECT_EQ(sent.pushed, 1);
    EXPECT_EQ(sent.conflicts, 0);
    const SyncReport taken = a.sync();
    EXPECT_EQ(taken.pulled, 1);
    EXPECT_EQ(taken.conflicts, 0);
    const Copies copies = copiesOf(y);
    for (const VaultStore::ItemCopy* copy : {&copies.onA, &copies.onB}) {
        EXPECT_EQ(copy->details.fields.at("password"), "from-b");
        EXPECT_EQ(copy->details.fields.at("notes"), "notes-0");
        EXPECT_EQ(copy->overview.tags, std::vector<std::string>{"home"});
    }
}

INSTANTIATE_TEST_SUITE_P(RealStores, EditAcrossSync,
                         testing::Values(Store{"Folder", folderRemote, nullptr}, Store{"Git", gitRemote, nullptr},
                                         Store{"ApacheWebDAV", webDAVRemote, startApache},
                                         Store{"CephRGW", cephRemote, startCeph}),
                         [](const testing::TestParamInfo<Store>& info) { return info.param.label; });

}  // namespace
}  // namespace drovane::test
