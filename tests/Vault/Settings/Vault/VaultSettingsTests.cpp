// The Vault page over a real session: the values it shows in each state of the vault, its height following the
// workspaces, the folder path shortened but copied whole, what its buttons open, "Play", and the export through its
// dialogs to a file of mode 0600, its alerts counting the items left out by what is wrong with them; pictures in light
// and dark.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <utility>

#include "AppTest.h"
#include "Model/JSONCoding.h"
#include "Session/FileReveal.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/FileContents.h"
#include "Support/OrdinaryUser.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Main/WorkspaceManager.h"
#include "UI/Main/WorkspaceRow.h"
#include "UI/Settings/ItemExportFlow.h"
#include "UI/Settings/PathField.h"
#include "UI/Settings/VaultSettings.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;
using State = VaultSession::State;

// Stands in for the page's file reveal: each file the page asks to reveal is recorded in order
// rather than shown, so a test can check that a successful export reveals its file once and a
// failed one reveals nothing.
class RecordingReveal : public FileReveal {
  public:
    void reveal(const fs::path& file) override { revealed.push_back(file); }
    std::vector<fs::path> revealed;
};

// Keeps only the low twelve bits of st_mode (the permission bits plus setuid, setgid and sticky),
// so a regular file with st_mode 0100600 gives 0600. A failed stat is recorded as a test failure
// and the zeroed struct then gives 0.
mode_t modeOf(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// Types the whole path into the save dialog's name field and saves, as a user may.
// Whether the alert's informative text lies whole inside it, not cut off at its right or bottom.
bool holdsItsText(const QMessageBox* box) {
    // The informative text is found by Qt's object name for that label; if the box has no such
    // label the answer is false.
    const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    // The label's top-left corner is mapped into the box's coordinates and its whole rectangle
    // must lie within the box, so a label cut at the right or bottom edge fails.
    return text && box->rect().contains(QRect(text->mapTo(box, QPoint()), text->size()));
}

void chooseFile(QFileDialog* dialog, const fs::path& file) {
    // The name field is found by its object name in the widget-based file dialog; a failed ASSERT
    // here returns from this helper only, and the caller goes on.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file.string()));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which reads the name field
}

// Each test builds the page through make() or show(); the callbacks given to the page only record
// what they were asked to open, so nothing leaves the test.
class VaultPage : public ::testing::Test {
  protected:
    // Returns a new page that the caller owns: show() keeps it in `page`, and the renderings hand
    // make() to renderBothAppearances. openMainWindow records the session's welcome request as it
    // stands at the moment of the call.
    VaultSettings* make() {
        return new VaultSettings(
            {.session = rig.session(),
             .reveal = reveal,
             .open = [this](const fs::path& path) { opened.push_back(path); },
             .openMainWindow = [this] { mainWindowOpenedWithRequest.push_back(rig.session().welcomeRequested()); },
             .version = "1.4.2",
             .noticesFile = notices});
    }
    // reset destroys any page shown before, so each call leaves exactly one live page.
    VaultSettings& show() {
        page.reset(make());
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get(), drovane::test::waitBoundMilliseconds));
        return *page;
    }
    // Two items are saved, one with non-ASCII characters in its password; the ASSERT stops only
    // this helper, so callers rely on the count being checked here.
    void addItems() {
        rig.session().save(loginOverview("Mail"), loginDetails("pässwörd"));
        rig.session().save(loginOverview("Bank"), loginDetails("1234"));
        ASSERT_EQ(rig.session().items().size(), 2u);
    }

    SessionRig rig;
    TempDir folder;
    // Only a path: no notices file exists until a test writes one.
    fs::path notices = folder / "THIRD_PARTY_NOTICES.md";
    RecordingReveal reveal;
    std::vector<fs::path> opened;
    std::vector<bool> mainWindowOpenedWithRequest;
    // Declared last, so it is destroyed first, before the rig and the reveal that it was built
    // from.
    std::unique_ptr<VaultSettings> page;
};

// Each step acts, then checks state, item count text and whether export is enabled; open folder,
// Play and licences must stay enabled in every state, including with no vault.
TEST_F(VaultPage, ShowsTheSessionsValuesInEveryState) {
    rig.start();  // no vault yet
    VaultSettings& vault = show();
    EXPECT_EQ(vault.folderField()->path(), QString::fromStdString(rig.defaultVault().string()));
    EXPECT_EQ(vault.versionLabel()->text(), "1.4.2");
    struct Step {
        std::function<void()> act;
        State state;
        QString items;
        bool canExport;
    };
    const Step steps[] = {
        {[] {}, State::noVault, "No vault yet", false},
        {[&] {
             rig.session().createVault(QString::fromStdString(SessionRig::masterPassword));
             rig.background.runAll();
             addItems();
         },
         State::unlocked, "2", true},
        // Its items are unknown while it is locked: no count of 0 for a vault that holds two.
        {[&] { rig.session().lock(); }, State::locked, "Shown once the vault is unlocked", false},
        {[&] { rig.unlock(); }, State::unlocked, "2", true},
    };
    for (const Step& step : steps) {
        step.act();
        // ASSERT, not EXPECT: later steps build on the state this one reached, so checking them
        // after a wrong state would only add noise.
        ASSERT_EQ(rig.session().state(), step.state);
        EXPECT_EQ(vault.itemCountLabel()->text(), step.items);
        EXPECT_EQ(vault.exportButton()->isEnabled(), step.canExport);
        for (PillButton* button : {vault.openFolderButton(), vault.playButton(), vault.licensesButton()})
            EXPECT_TRUE(button->isEnabled()) << button->title().toStdString();
    }
}

// One workspace row gives 626; each further row adds 36, so three rows give 698 and, after one is
// removed, two rows give 662.
TEST_F(VaultPage, HeightFollowsTheWorkspaces) {
    rig.start();
    VaultSettings& vault = show();
    EXPECT_EQ(vault.pageHeight(), 626);
    EXPECT_EQ(vault.workspaceManager()->rows().size(), 1u);
    std::vector<int> announced;
    // Connected after the page is shown, so the first height of 626 is not announced; only the
    // three changes are.
    QObject::connect(&vault, &SettingsPage::pageHeightChanged, [&](int height) { announced.push_back(height); });
    const std::optional<UUID> work = rig.session().addWorkspace("Work", "", "");
    ASSERT_TRUE(work);
    rig.session().addWorkspace("Club", "", "");
    EXPECT_EQ(vault.pageHeight(), 698);
    EXPECT_EQ(vault.height(), 698);
    rig.session().removeWorkspace(*work);
    EXPECT_EQ(vault.pageHeight(), 662);
    EXPECT_EQ(announced, (std::vector<int>{662, 698, 662}));
    // After the removal, the folder shown is that of the session's current vault.
    EXPECT_EQ(vault.folderField()->path(), QString::fromStdString(rig.session().vaultURL().string()))
        << "the active workspace's folder";
}

TEST_F(VaultPage, ALongFolderPathIsShortenedInTheMiddleAndCopiedWhole) {
    // Two components of 60 characters each make the path too long for the field, forcing it to be
    // shortened.
    const fs::path deep = folder / std::string(60, 'a') / std::string(60, 'b') / "Vault.vault";
    rig.settings.set(AppSettings::vaultPathKey, deep.string());
    rig.start();
    VaultSettings& vault = show();
    PathField* field = vault.folderField();
    const QString whole = QString::fromStdString(deep.string());
    EXPECT_EQ(field->path(), whole);
    // The shown text holds an ellipsis (U+2026) but keeps the path's first four characters and the
    // file name, and still fits the field's width.
    EXPECT_TRUE(field->text().contains(QChar(0x2026))) << field->text().toStdString();
    EXPECT_TRUE(field->text().startsWith(whole.left(4)));
    EXPECT_TRUE(field->text().endsWith("Vault.vault")) << field->text().toStdString();
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width());

    // The window is activated and focus awaited before selecting, so the copy acts on a focused
    // field; the clipboard must then hold the whole path, not the shortened text.
    vault.activateWindow();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    field->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), whole);
}

TEST_F(VaultPage, OpensTheFolderAndTheNoticesWhenThereAreAny) {
    rig.start();
    VaultSettings& vault = show();
    QTest::mouseClick(vault.openFolderButton(), Qt::LeftButton);
    // The default vault's path is opened even though nothing has been created at it yet.
    EXPECT_EQ(opened, std::vector<fs::path>{rig.defaultVault()}) << "also when the folder does not exist yet";

    QTest::mouseClick(vault.licensesButton(), Qt::LeftButton);
    // With no notices file the licences button opens nothing, so the list still holds only the
    // folder.
    EXPECT_EQ(opened.size(), 1u) << "no notices file: nothing";
    // A one-byte file is enough for the notices to count as present.
    writeBytes(notices, Bytes{'#'});
    QTest::mouseClick(vault.licensesButton(), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<fs::path>{rig.defaultVault(), notices}));
}

TEST_F(VaultPage, PlayRaisesTheWelcomeRequestThenBringsUpTheMainWindow) {
    rig.start();
    VaultSettings& vault = show();
    QTest::mouseClick(vault.playButton(), Qt::LeftButton);
    // A single true shows the welcome request was already raised when the main window was asked
    // for.
    EXPECT_EQ(mainWindowOpenedWithRequest, std::vector<bool>{true});
}

TEST_F(VaultPage, ExportsThroughItsDialogsToAFileOfMode0600AndShowsIt) {
    rig.startUnlocked();
    addItems();
    VaultSettings& vault = show();
    std::vector<QString> announced;
    // Records the title of each HUD the session asks for, to check the single "Exported 2 items"
    // after the write.
    QObject::connect(&rig.session(), &VaultSession::hudRequested,
                     [&](const QString& title, const QString&, double) { announced.push_back(title); });

    // Cancel at the warning: nothing is asked or written.
    QTest::mouseClick(vault.exportButton(), Qt::LeftButton);
    QMessageBox* warning = vault.exportFlow().warning();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(), "Export 2 items without encryption?");
    // Return keeps the secrets where they are.
    EXPECT_EQ(warning->defaultButton(), warning->button(QMessageBox::Cancel));
    // Cancelling the warning must not lead on to the save dialog; processEvents lets any queued
    // step run before that is checked.
    warning->button(QMessageBox::Cancel)->click();
    QApplication::processEvents();
    EXPECT_EQ(vault.exportFlow().saveDialog(), nullptr);

    // Only its owner may read it (whatever the umask).
    const fs::path file = folder / "export.json";

    QTest::mouseClick(vault.exportButton(), Qt::LeftButton);
    warning = vault.exportFlow().warning();
    ASSERT_NE(warning, nullptr);
    QPushButton* confirm = nullptr;
    // The confirm button is found by its text, "Export" followed by an ellipsis (U+2026);
    // qobject_cast leaves it null if that button is not a QPushButton.
    for (QAbstractButton* button : warning->buttons())
        if (button->text() == "Export\u2026") confirm = qobject_cast<QPushButton*>(button);
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // The save dialog appears after the warning is confirmed, not within the click, so the test
    // polls for it.
    ASSERT_TRUE(waitUntil([&] { return vault.exportFlow().saveDialog() != nullptr; }));
    QFileDialog* dialog = vault.exportFlow().saveDialog();
    const QStringList proposed = dialog->selectedFiles();
    ASSERT_EQ(proposed.size(), 1);
    // The proposed file name must begin with "Drovane Personal " and end in .json.
    EXPECT_TRUE(QFileInfo(proposed[0]).fileName().startsWith("Drovane Personal ")) << proposed[0].toStdString();
    EXPECT_TRUE(proposed[0].endsWith(".json"));

    chooseFile(dialog, file);
    // The reveal comes after the file is written, so waiting for it also waits for the write.
    ASSERT_TRUE(waitUntil([&] { return !reveal.revealed.empty(); }));
    EXPECT_EQ(reveal.revealed, std::vector<fs::path>{file});
    EXPECT_EQ(modeOf(file), 0600u);
    // The file holds both items in its "items" array.
    const nlohmann::json document = JSONCoding::decode(readBytes(file));
    EXPECT_EQ(document.at("items").size(), 2u);
    EXPECT_EQ(announced, std::vector<QString>{"Exported 2 items"});
    // Success is told through the HUD only; no report box is left open.
    EXPECT_EQ(vault.exportFlow().report(), nullptr) << "a success needs no alert";
}

// One item of two damaged in its details. Known from the load, the warning counts only the item the file will hold
// and says the damaged one will not be in it; the report after the export says the same. Damage the load did not see
// is learnt by the export itself: the report says so, and the next warning counts it.
TEST_F(VaultPage, TheExportWarningCountsOnlyTheItemsItCanWriteAndNamesTheDamagedOnes) {
    rig.startUnlocked();
    addItems();
    // Finds an item's id by its title; the title must be among the items, as the result of find is
    // dereferenced unchecked.
    const auto idOf = [&](const std::string& title) {
        return std::ranges::find(rig.session().items(), title, &ItemOverview::title)->id();
    };
    rig.spoilDetails(idOf("Bank"));
    // The reload lets the load see Bank's damage, so the first warning already counts one item
    // out.
    rig.session().reload();
    VaultSettings& vault = show();
    // Clicks export and, if a warning appears, records its two texts, confirms it, saves to `file`
    // and waits for the report; without a warning it returns two empty strings.
    const auto exportTo = [&](const fs::path& file) {
        QTest::mouseClick(vault.exportButton(), Qt::LeftButton);
        QMessageBox* warning = vault.exportFlow().warning();
        if (!warning) return std::pair<QString, QString>();
        const std::pair said{warning->text(), warning->informativeText()};
        for (QAbstractButton* button : warning->buttons())
            if (button->text() == "Export\u2026") button->click();
        EXPECT_TRUE(waitUntil([&] { return vault.exportFlow().saveDialog() != nullptr; }));
        if (QFileDialog* dialog = vault.exportFlow().saveDialog()) chooseFile(dialog, file);
        EXPECT_TRUE(waitUntil([&] { return vault.exportFlow().report() != nullptr; }));
        return said;
    };
    // Reads the report's two texts, closes it and flushes deferred deletions, so report() is null
    // again before the next export.
    const auto reported = [&] {
        QMessageBox* report = vault.exportFlow().report();
        const std::pair said{report->text(), report->informativeText()};
        report->button(QMessageBox::Ok)->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(waitUntil([&] { return vault.exportFlow().report() == nullptr; }));
        return said;
    };

    // The warning as a person reads it, light and dark.
    QTest::mouseClick(vault.exportButton(), Qt::LeftButton);
    ASSERT_TRUE(vault.exportFlow().warning());
    // The same open warning is checked and pictured in the light and then the dark appearance.
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        QMessageBox* shown = vault.exportFlow().warning();
        ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        expectEveryLabelShowsItsText(shown);
        render(shown, QStringLiteral("export-warning-damaged-item-%1").arg(dark ? "dark" : "light"));
    }
    useAppearance(false);
    vault.exportFlow().warning()->button(QMessageBox::Cancel)->click();
    // Flushing deferred deletions lets the cancelled warning go, so the next export starts with a
    // fresh one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil([&] { return vault.exportFlow().warning() == nullptr; }));

    // First export: the load already knows Bank is damaged, so one item is offered and one is
    // named as left out.
    auto [warning, detail] = exportTo(folder / "first.json");
    EXPECT_EQ(warning, "Export 1 item without encryption?");
    EXPECT_TRUE(
        detail.endsWith("delete it once you have imported it. 1 item cannot be read and will not be in the file: its "
                        "file is damaged."))
        << detail.toStdString();
    using Said = std::pair<QString, QString>;
    EXPECT_EQ(reported(),
              Said("Exported 1 item", "1 item could not be read and is not in the file: its file is damaged."));
    EXPECT_EQ(JSONCoding::decode(readBytes(folder / "first.json")).at("items").size(), 1u);

    // Mail is spoiled after the load, so the next warning still says one item; only the export
    // learns of it, and its report says 0 exported and 2 damaged.
    rig.spoilDetails(idOf("Mail"));
    std::tie(warning, detail) = exportTo(folder / "second.json");
    EXPECT_EQ(warning, "Export 1 item without encryption?") << "the load did not see the second one";
    EXPECT_EQ(reported(),
              Said("Exported 0 items", "2 items could not be read and are not in the file: their files are damaged."));
    std::tie(warning, detail) = exportTo(folder / "third.json");
    // The third warning uses what the second export learnt: 0 items offered, 2 left out.
    EXPECT_EQ(warning, "Export 0 items without encryption?");
    EXPECT_TRUE(detail.endsWith(" 2 items cannot be read and will not be in the file: their files are damaged."))
        << detail.toStdString();
}

TEST_F(VaultPage, AFailedExportIsReportedAndNothingIsShown) {
    rig.startUnlocked();
    addItems();
    VaultSettings& vault = show();
    QTest::mouseClick(vault.exportButton(), Qt::LeftButton);
    ASSERT_NE(vault.exportFlow().warning(), nullptr);
    for (QAbstractButton* button : vault.exportFlow().warning()->buttons())
        if (button->text() == "Export\u2026") button->click();
    ASSERT_TRUE(waitUntil([&] { return vault.exportFlow().saveDialog() != nullptr; }));
    // A folder that is not there cannot take the file.
    chooseFile(vault.exportFlow().saveDialog(), folder / "missing" / "x.json");
    ASSERT_TRUE(waitUntil([&] { return vault.exportFlow().report() != nullptr; }));
    // The failure names only the file, with no further detail, and reveals nothing.
    EXPECT_EQ(vault.exportFlow().report()->text(), "Could not write x.json.");
    EXPECT_TRUE(vault.exportFlow().report()->informativeText().isEmpty());
    EXPECT_TRUE(reveal.revealed.empty());
}

TEST_F(VaultPage, Renderings) {
    rig.startUnlocked();
    addItems();
    // A second workspace is added and the first in the list is made current before the unlock, so
    // the page is drawn with more than one workspace row.
    rig.session().addWorkspace("Work", "briefcase", "orange");
    rig.session().switchWorkspace(rig.session().workspaces().front().id);
    rig.unlock();
    auto render = [&](const QString& name) {
        renderBothAppearances(
            name, [&] { return make(); },
            [](QWidget* content, const QImage& picture, const QRect&, bool) {
                // Each picture of the unlocked and then the locked page must show something, and
                // every label must show its text.
                EXPECT_TRUE(showsSomething(picture));
                expectEveryLabelShowsItsText(content);
            });
    };
    render("vault-unlocked");
    rig.session().lock();
    render("vault-locked");
}

// Items that cannot be read, each in its own way: details damaged, the whole file damaged, missing, refused by the
// system, a folder in its place, an older copy, and one the sync passed over for its damaged remote copy. The warning
// and the report after the export count them by kind in the words of their rows, light and dark.
TEST_F(VaultPage, TheExportAlertsNameEachKindAsTheRowsDo) {
    // The test runs as an ordinary user: a process that is another user runs it again that way,
    // and root skips it because removing permissions does not stop root reading the Shop file.
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions say";
    rig.startUnlocked();
    std::map<std::string, UUID> ids;
    // Eight items, saved straight through the store, each with its title as password.
    for (const char* title : {"Travel", "Mail", "Bank", "Forum", "Shop", "Notes", "Older", "Passed"})
        ids[title] = rig.session().store()->save(loginOverview(title), loginDetails(title)).id();
    const auto fileOf = [&](const std::string& title) {
        return rig.session().store()->itemsURL() / (ids.at(title).uuidString() + ".vitem");
    };
    // Older's first bytes are kept, the item is saved again under a new title, and the first bytes
    // are later written back, so its file is an older copy.
    const Bytes older = readBytes(fileOf("Older"));
    {
        VaultStore::ItemCopy copy = rig.session().store()->readForEdit(ids.at("Older"));
        copy.overview.title = "Older, renamed";
        rig.session().store()->save(copy.overview, copy.details, copy.base);
    }
    // The damage is done while locked, so the unlock's load meets each kind.
    rig.session().lock();
    // Mail (damaged details) and Bank (text that is no item) make the "2 whose file is damaged";
    // Forum is missing, Shop has no permissions, Notes is a folder, and Older is the older copy.
    damageDetails(fileOf("Mail"));
    writeBytes(fileOf("Bank"), asBytes("not an item"));
    fs::remove(fileOf("Forum"));
    fs::permissions(fileOf("Shop"), fs::perms::none);
    fs::remove(fileOf("Notes"));
    fs::create_directory(fileOf("Notes"));
    writeBytes(fileOf("Older"), older);
    // Passed is removed and recorded in the sync state as passed over for damage, giving "1 whose
    // remote file is damaged".
    fs::remove(fileOf("Passed"));
    {
        SyncState state = rig.session().store()->loadSyncState();
        state.passedOver[ids.at("Passed").uuidString()] = UnappliedItem::Reason::damaged;
        rig.session().store()->saveSyncState(state);
    }
    rig.unlock();
    // All eight items are still known, readable or not.
    ASSERT_EQ(rig.session().itemCount(), 8u);
    VaultSettings& vault = show();

    QTest::mouseClick(vault.exportButton(), Qt::LeftButton);
    QMessageBox* warning = vault.exportFlow().warning();
    ASSERT_TRUE(warning);
    // Only Travel can be read, so one item is offered and 2+1+1+1+1+1 = 7 are left out.
    EXPECT_EQ(warning->text(), "Export 1 item without encryption?");
    const QString kinds =
        "2 whose file is damaged, 1 whose file is missing, 1 whose file cannot be read (it is a folder), 1 whose file "
        "cannot be read (permission denied), 1 whose file is an older copy and 1 whose remote file is damaged.";
    EXPECT_TRUE(warning->informativeText().endsWith(
        "delete it once you have imported it. 7 items cannot be read and will not be in the file: " + kinds))
        << warning->informativeText().toStdString();
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        ASSERT_TRUE(waitUntil([&] { return warning->isVisible(); }));
        // Waited for, since the box may take a moment to lay out again after the appearance
        // changes.
        EXPECT_TRUE(waitUntil([&] { return holdsItsText(warning); })) << "the warning cuts its text";
        expectEveryLabelShowsItsText(warning);
        render(warning, QStringLiteral("export-warning-each-kind-%1").arg(dark ? "dark" : "light"));
    }
    useAppearance(false);
    for (QAbstractButton* button : warning->buttons())
        if (button->text() == "Export\u2026") button->click();
    ASSERT_TRUE(waitUntil([&] { return vault.exportFlow().saveDialog() != nullptr; }));
    chooseFile(vault.exportFlow().saveDialog(), folder / "each.json");
    ASSERT_TRUE(waitUntil([&] { return vault.exportFlow().report() != nullptr; }));
    QMessageBox* report = vault.exportFlow().report();
    EXPECT_EQ(report->text(), "Exported 1 item");
    // The report repeats the same kinds in the same order, in the past tense.
    EXPECT_EQ(report->informativeText(), "7 items could not be read and are not in the file: " + kinds);
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        ASSERT_TRUE(waitUntil([&] { return report->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return holdsItsText(report); })) << "the report cuts its text";
        expectEveryLabelShowsItsText(report);
        render(report, QStringLiteral("export-report-each-kind-%1").arg(dark ? "dark" : "light"));
    }
    useAppearance(false);
    report->button(QMessageBox::Ok)->click();
    fs::permissions(fileOf("Shop"), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace drovane::test
