// The Sync page over a session whose synchroniser is the real one (virtual time, background work run by hand), with
// Apache's WebDAV for the methods that must pass the connection check.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <sstream>

#include "AppTest.h"
#include "CoordinatorRig.h"
#include "Settings/SyncMethodForm.h"
#include "Store/VaultStore.h"
#include "Support/ApacheWebDAV.h"
#include "Support/TempDir.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/PillButton.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Settings/RemoteDraftFields.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Settings/SyncSettings.h"

using namespace drovane;
using Backend = RemoteDraft::Backend;

namespace {

// The rig starts unlocked in its constructor, and it builds the page lazily on the first page()
// call. Because showing the page loads the stored method, any coordinator apply() must run before
// that first call to be reflected without a hide and show.
struct PageRig : test::CoordinatorRig {
    PageRig() { startUnlocked(); }

    // A page as the settings window shows it (on screen, so it loads the stored method).
    SyncSettings& page() {
        if (!page_) {
            // The clock lambda returns the rig's wallClock, so the "Synced …" times on the page
            // follow virtual time rather than the real clock.
            page_ = std::make_unique<SyncSettings>(session(), coordinator(), [this] { return wallClock; });
            page_->show();
        }
        return *page_;
    }
    void choose(Backend backend) {
        // The chooser is driven by the kind's raw value string, which is the same key the form
        // uses for each kind.
        page().fields().chooser()->setSelection(QString::fromUtf8(RemoteDraft::rawValue(backend)));
    }
    // Types into the field labelled `label` of the kind shown, replacing what it held.
    void type(const QString& label, const QString& text) {
        // A label that the shown kind lacks gives no field. The ASSERT then ends only this helper,
        // not the calling test, which keeps running.
        QLineEdit* field = page().fields().field(label);
        ASSERT_NE(field, nullptr) << label.toStdString();
        // Clearing and typing go through key events, as a user's edits would, so the form sees
        // every change in turn.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Clicks and lets the background work and its completion run.
    void click(PillButton* button) {
        // Clicking a disabled button would do nothing and hide a wrong expectation, so the helper
        // fails first and names the button.
        ASSERT_TRUE(button->isEnabled()) << button->title().toStdString();
        button->click();
        settle();
    }
    // A hidden message label reads as empty, so tests compare against "" instead of checking
    // visibility separately.
    QString message() { return page().messageLabel()->isHidden() ? QString() : page().messageLabel()->text(); }
    std::string defaultsText() const {
        // The whole defaults file is read as text, so a test can check that a secret never reached
        // it.
        std::ifstream file(defaults.file());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

  private:
    std::unique_ptr<SyncSettings> page_;
};

}  // namespace

TEST(SyncPage, WithoutAMethodThePageIsOffAndSmall) {
    PageRig rig;
    SyncSettings& page = rig.page();
    EXPECT_EQ(page.fields().chooser()->shownTitle(), "Off");
    EXPECT_EQ(page.fields().shownLabels(), QStringList{"Sync method"});
    EXPECT_EQ(page.fields().note()->text(), "The vault stays on this computer only.");
    EXPECT_EQ(page.statusLabel()->text(), "Sync is off.");
    EXPECT_TRUE(page.whatToSync()->isHidden());
    EXPECT_FALSE(page.testButton()->isEnabled());
    EXPECT_FALSE(page.saveButton()->isEnabled());
    EXPECT_FALSE(page.syncNowButton()->isEnabled());
    // With no method, the rule height, the page's height property and the real widget height all
    // agree on 250.
    EXPECT_EQ(page.ruleHeight(), 250);
    EXPECT_EQ(page.pageHeight(), 250);
    EXPECT_EQ(page.height(), 250);
}

TEST(SyncPage, ChoosingAKindShowsItsFieldsAndTestAndSaveWaitForACompleteDraft) {
    PageRig rig;
    SyncSettings& page = rig.page();
    rig.choose(Backend::github);
    EXPECT_EQ(page.ruleHeight(), 470);
    EXPECT_EQ(page.fields().shownLabels(), (QStringList{"Sync method", "Owner", "Repository", "Branch",
                                                        "Folder in repository (optional)", "Fine-grained token"}));
    // A new github draft starts with the branch set to main, so owner and repository are all it
    // still needs.
    EXPECT_EQ(page.fields().field("Branch")->text(), "main");
    EXPECT_FALSE(page.testButton()->isEnabled());
    rig.type("Owner", "ada");
    // The owner alone leaves the draft incomplete. Adding the repository is what enables both Test
    // and Save.
    EXPECT_FALSE(page.saveButton()->isEnabled());
    rig.type("Repository", "vault");
    EXPECT_TRUE(page.testButton()->isEnabled());
    EXPECT_TRUE(page.saveButton()->isEnabled());
    EXPECT_EQ(page.fields().field("Fine-grained token")->echoMode(), QLineEdit::Password);

    // The prefix is one text for every kind that has one.
    rig.type("Folder in repository (optional)", "team");
    rig.choose(Backend::s3);
    EXPECT_EQ(page.ruleHeight(), 520);
    EXPECT_EQ(page.fields().field("Folder in bucket (optional)")->text(), "team");
    EXPECT_EQ(page.fields().field("Secret access key")->placeholderText(), "secret key");
    rig.choose(Backend::git);
    EXPECT_EQ(page.fields().field("Folder in repository (optional)")->text(), "team");
    EXPECT_EQ(page.fields().field("Password"), nullptr);  // no credential for git
}

TEST(SyncPage, ApacheIsTestedThenSavedWithItsPasswordKeptInTheVaultOnly) {
    PageRig rig;
    SyncSettings& page = rig.page();
    const QString collection = QString::fromStdString(test::freshCollection());
    rig.choose(Backend::webdav);
    rig.type("Folder address", collection);
    rig.type("Username", QString::fromStdString(test::davUser));
    rig.type("Password", "not the password");

    // A wrong password gives the server's refusal as the page message, and nothing is stored.
    rig.click(page.testButton());
    EXPECT_EQ(rig.message(), "The server rejected the username or password.");
    // Save checks first: a refused check stores nothing and keeps the typed password for another try.
    rig.click(page.saveButton());
    EXPECT_EQ(rig.message(), "The server rejected the username or password.");
    EXPECT_EQ(rig.coordinator().config(), RemoteConfig::off());
    EXPECT_FALSE(rig.coordinator().hasSecret(RemoteConfig::webdav(collection.toStdString(), test::davUser)));
    EXPECT_EQ(page.fields().field("Password")->text(), "not the password");

    rig.type("Password", QString::fromStdString(test::davPassword));
    // Any edit clears a standing test answer, so a stale result never describes settings that have
    // since changed.
    EXPECT_EQ(rig.message(), "") << "an answer about other settings goes as soon as they change";
    rig.click(page.testButton());
    EXPECT_EQ(rig.message(),
              "Signed in to 127.0.0.1. The server protects against overwriting changes from another device. No "
              "vault there yet; the first sync creates it.");
    EXPECT_EQ(rig.coordinator().config(), RemoteConfig::off());  // a test stores nothing

    // Test and Save each wait only for themselves: both run at once, each button disabled while its own runs.
    page.testButton()->click();
    EXPECT_FALSE(page.testButton()->isEnabled());
    ASSERT_TRUE(page.saveButton()->isEnabled());
    page.saveButton()->click();
    EXPECT_TRUE(page.form().testing());
    EXPECT_TRUE(page.form().saving());
    EXPECT_FALSE(page.saveButton()->isEnabled());
    rig.settle();
    EXPECT_FALSE(page.form().testing());
    EXPECT_FALSE(page.form().saving());
    EXPECT_EQ(rig.message(), "Saved.");
    const RemoteConfig saved = RemoteConfig::webdav(collection.toStdString(), test::davUser);
    EXPECT_EQ(rig.coordinator().config(), saved);
    EXPECT_EQ(rig.session().store()->localSecret("webdav-password"), test::davPassword);
    // The password lives in the vault's local secrets only. The defaults file on disk never
    // contains it, and the field is emptied and shows the saved-secret placeholder.
    EXPECT_EQ(rig.defaultsText().find(test::davPassword), std::string::npos);
    EXPECT_EQ(page.fields().field("Password")->text(), "");
    EXPECT_EQ(page.fields().field("Password")->placeholderText(), RemoteDraftFields::savedSecretPlaceholder);
    EXPECT_FALSE(page.saveButton()->isEnabled());  // nothing changed since
    EXPECT_FALSE(page.whatToSync()->isHidden());
    // With the webdav method stored and no categories, the height is webdav's 440 plus the 120
    // that a stored method adds.
    EXPECT_EQ(page.ruleHeight(), 440 + 120);

    // The requested sync ran against Apache and made the vault there.
    rig.settle();
    EXPECT_EQ(rig.coordinator().status(), SyncCoordinator::Status::idle());
    EXPECT_TRUE(page.statusLabel()->text().startsWith("Synced ")) << page.statusLabel()->text().toStdString();
    EXPECT_TRUE(page.syncNowButton()->isEnabled());

    // The test answer is set here only so that switching the kind can be seen to clear it.
    rig.click(page.testButton());
    ASSERT_NE(rig.message(), "");
    rig.choose(Backend::github);
    EXPECT_EQ(rig.message(), "") << "another method";
}

TEST(SyncPage, ANewTokenAloneIsSavedAndAnEmptyFieldKeepsTheStoredOne) {
    PageRig rig;
    // The method and token are stored before the page is first built, so the page opens with the
    // stored github method and the token hidden behind the placeholder.
    rig.coordinator().apply(RemoteConfig::github(GitHubRepo("ada", "vault", "main", "")), std::string("github_pat_1"),
                            true);
    SyncSettings& page = rig.page();
    EXPECT_EQ(page.fields().field("Fine-grained token")->placeholderText(), RemoteDraftFields::savedSecretPlaceholder);
    EXPECT_FALSE(page.saveButton()->isEnabled());
    // Typing only a new token is enough of a change to enable Save, and saving replaces the stored
    // token.
    rig.type("Fine-grained token", "github_pat_2");
    rig.click(page.saveButton());
    EXPECT_EQ(rig.session().store()->localSecret("github-token"), "github_pat_2");
    EXPECT_EQ(page.fields().field("Fine-grained token")->text(), "");

    // Saving with the token field left empty changes the repository but keeps the stored token
    // unchanged.
    rig.type("Repository", "other");
    rig.click(page.saveButton());
    EXPECT_EQ(rig.coordinator().config(), RemoteConfig::github(GitHubRepo("ada", "other", "main", "")));
    EXPECT_EQ(rig.session().store()->localSecret("github-token"), "github_pat_2");

    // Coming on screen again (another tab, then this one) shows the stored method, not what was typed since.
    rig.type("Repository", "typed");
    // Hiding and showing the page reloads the stored method, which drops the unsaved "typed"
    // repository and leaves Save disabled.
    page.hide();
    page.show();
    EXPECT_EQ(page.fields().field("Repository")->text(), "other");
    EXPECT_FALSE(page.saveButton()->isEnabled());
}

TEST(SyncPage, SavingOffTurnsSyncOffAndTheSelectionSectionGoes) {
    PageRig rig;
    rig.coordinator().apply(rig.folderRemote(), std::nullopt, true);
    SyncSettings& page = rig.page();
    EXPECT_EQ(page.fields().field("Folder")->text(), QString::fromStdString(rig.remoteFolder().string()));
    EXPECT_FALSE(page.whatToSync()->isHidden());
    // Choosing off and saving clears the stored method, hides the selection section, and brings
    // the height back to 250.
    rig.choose(Backend::off);
    rig.click(page.saveButton());
    EXPECT_EQ(rig.coordinator().config(), RemoteConfig::off());
    EXPECT_EQ(page.statusLabel()->text(), "Sync is off.");
    EXPECT_TRUE(page.whatToSync()->isHidden());
    EXPECT_EQ(page.ruleHeight(), 250);
}

TEST(SyncPage, CategoriesAndItemsWithTheirOwnSettingDecideWhatSyncs) {
    PageRig rig;
    const UUID work = *rig.session().saveCategory(std::nullopt, "Work", "briefcase", "blue");
    rig.coordinator().apply(rig.folderRemote(), std::nullopt, true);
    SyncSettings& page = rig.page();
    ASSERT_EQ(page.categoryToggles().size(), 1u);
    // The folder method is stored with one category: 330 for the folder, 120 for being stored, and
    // 32 for the category.
    EXPECT_EQ(page.ruleHeight(), 330 + 120 + 32);

    // Each click on a category switch writes straight to the coordinator's selection with no Save.
    // The first click excludes Work and the second click includes it again.
    page.categoryToggles()[0]->click();
    EXPECT_EQ(rig.coordinator().selection().excludedCategories, std::set<UUID>{work});
    page.categoryToggles()[0]->click();
    EXPECT_TRUE(rig.coordinator().selection().excludedCategories.empty());
    page.uncategorizedToggle()->click();
    EXPECT_FALSE(rig.coordinator().selection().syncUncategorized);

    const UUID item = UUID::random();
    // The override is set on the coordinator directly, and the page updates its count label and
    // adds 36 to the height without being shown again.
    rig.coordinator().setChoice(SyncCoordinator::ItemSyncChoice::never, item);
    EXPECT_EQ(page.overridesLabel()->text(), "1 item with their own setting");
    EXPECT_FALSE(page.overridesLabel()->isHidden());
    EXPECT_EQ(page.ruleHeight(), 330 + 120 + 32 + 36);
    // Reset clears the item overrides only. The uncategorized choice made earlier stays off.
    rig.click(page.resetButton());
    EXPECT_TRUE(rig.coordinator().selection().itemOverrides.empty());
    EXPECT_FALSE(rig.coordinator().selection().syncUncategorized);
    EXPECT_EQ(page.ruleHeight(), 330 + 120 + 32);
}

// A long category name ends in an ellipsis, whole in its tooltip, and leaves its switch in the card.
TEST(SyncPage, ALongCategoryNameKeepsItsSwitchInTheCard) {
    PageRig rig;
    const QString name = QStringLiteral("Infrastructure and Cloud Providers of the Northern Regional Offices");
    rig.session().saveCategory(std::nullopt, name, "folder", "blue");
    rig.coordinator().apply(rig.folderRemote(), std::nullopt, true);
    SyncSettings& page = rig.page();
    ASSERT_EQ(page.categoryToggles().size(), 1u);
    QWidget* toggle = page.categoryToggles()[0];
    // Pending events are processed so that layout gives the switch and label their final geometry
    // before it is measured.
    QApplication::processEvents();
    // The switch's rectangle is mapped into page coordinates, so it can be compared with the page
    // bounds.
    const QRect inPage(toggle->mapTo(&page, QPoint()), toggle->size());
    EXPECT_TRUE(QRect(QPoint(), page.size()).contains(inPage)) << "the switch is pushed out of the page";
    ElidedLabel* label = toggle->parentWidget()->findChild<ElidedLabel*>();
    ASSERT_NE(label, nullptr) << "the name cannot end in an ellipsis";
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip(), name);
    // The elided label must end at or before the switch's left edge, so the long name never
    // overlaps the switch.
    EXPECT_LE(label->mapTo(&page, QPoint(label->width(), 0)).x(), inPage.left());
}

TEST(SyncPage, SyncNowWaitsWhileASyncRunsAndWhileTheVaultIsLocked) {
    PageRig rig;
    rig.coordinator().apply(rig.folderRemote(), std::nullopt, true);
    rig.settle();
    SyncSettings& page = rig.page();
    ASSERT_TRUE(page.syncNowButton()->isEnabled());
    // Clicking without settling catches the page mid-sync: the status shows syncing and Sync now
    // is disabled.
    page.syncNowButton()->click();
    EXPECT_EQ(page.statusLabel()->text(), "Syncing\u2026");
    EXPECT_FALSE(page.syncNowButton()->isEnabled());
    rig.settle();
    EXPECT_TRUE(page.syncNowButton()->isEnabled());
    // The one sync started from the page makes exactly one announcement.
    EXPECT_EQ(rig.announcements.size(), 1u);  // announced in the heads-up display

    // Locking alone disables Sync now and hides the selection section, with no settle needed.
    rig.session().lock();
    EXPECT_FALSE(page.syncNowButton()->isEnabled());
    EXPECT_TRUE(page.whatToSync()->isHidden());
}

// While the vault is locked the synchroniser knows no method (it is kept in the vault): the page says where the
// settings went, never that sync is off, and shows them again after unlocking.
TEST(SyncPage, WhileLockedThePageSaysItsSettingsShowAfterUnlock) {
    PageRig rig;
    rig.coordinator().apply(rig.folderRemote(), std::nullopt, true);
    rig.settle();
    SyncSettings& page = rig.page();
    EXPECT_FALSE(page.lockedNote()->isVisibleTo(&page));

    rig.session().lock();
    // Settling after the lock lets the coordinator drop its method before the page is inspected.
    rig.settle();
    EXPECT_TRUE(page.lockedNote()->isVisibleTo(&page));
    EXPECT_EQ(page.lockedNote()->text(), "The vault is locked. Its sync settings show here once it is unlocked.");
    EXPECT_TRUE(page.methodSection()->isHidden());
    EXPECT_FALSE(page.statusLabel()->isVisibleTo(&page));
    EXPECT_FALSE(page.saveButton()->isVisibleTo(&page));
    EXPECT_TRUE(page.whatToSync()->isHidden());
    // Shown again (the settings window opened anew) while still locked: nothing claims that sync is off.
    page.hide();
    page.show();
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&page)) continue;
        EXPECT_FALSE(label->text().contains("Sync is off")) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains("stays on this computer only")) << label->text().toStdString();
    }
    test::expectEveryLabelShowsItsText(&page);

    // After unlocking, a fresh show brings back the method section and the stored folder method.
    rig.unlock();
    rig.settle();
    page.hide();
    page.show();
    EXPECT_FALSE(page.lockedNote()->isVisibleTo(&page));
    EXPECT_FALSE(page.methodSection()->isHidden());
    EXPECT_EQ(page.form().draft().backend, Backend::folder);
    EXPECT_FALSE(page.whatToSync()->isHidden());
}

TEST(SyncPage, RenderingsOfThePageWhileLocked) {
    // Each factory call makes its own rig and keeps it in rigs, so every rendered page's session
    // and coordinator outlive the rendering. The unique_ptr keeps each rig at a fixed address even
    // as the vector grows, which the wallClock lambda's reference relies on.
    std::vector<std::unique_ptr<PageRig>> rigs;
    test::renderBothAppearances(
        QStringLiteral("sync-page-locked"),
        [&rigs]() -> QWidget* {
            PageRig& rig = *rigs.emplace_back(std::make_unique<PageRig>());
            rig.coordinator().apply(rig.folderRemote(), std::nullopt, true);
            rig.settle();
            rig.session().lock();
            rig.settle();
            return new SyncSettings(rig.session(), rig.coordinator(), [&rig] { return rig.wallClock; });
        },
        [](QWidget* content, const QImage&, const QRect&, bool) {
            auto* page = static_cast<SyncSettings*>(content);
            EXPECT_TRUE(page->lockedNote()->isVisibleTo(page));
            EXPECT_TRUE(page->methodSection()->isHidden());
            test::expectEveryLabelShowsItsText(content);
        });
}

// A reject must leave the typed path alone, while an accepted choice replaces both the draft and
// the field text.
TEST(SyncPage, TheFolderPanelReplacesThePathOnlyWhenAFolderIsChosen) {
    PageRig rig;
    test::TempDir chosen;
    SyncSettings& page = rig.page();
    rig.choose(Backend::folder);
    rig.type("Folder", "~/typed");
    auto openPanel = [&] {
        page.fields().chooseButton()->click();
        auto* panel = page.findChild<QFileDialog*>();
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Use folder");
        EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
        // Titled in the program's words, not the toolkit's "Find Directory".
        EXPECT_EQ(panel->windowTitle(), "Choose a Folder");
        return panel;
    };
    QFileDialog* panel = openPanel();
    panel->reject();
    // Pending deferred deletions are run so that a rejected panel scheduled for deletion is gone
    // before the next findChild looks for the panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.form().draft().folderPath, "~/typed");

    panel = openPanel();
    // The panel opens on the temp folder's parent with the folder's name selected, so accepting
    // chooses exactly that folder.
    panel->setDirectory(QString::fromStdString(chosen.path().parent_path().string()));
    panel->selectFile(QString::fromStdString(chosen.path().filename().string()));
    QMetaObject::invokeMethod(panel, "accept");  // as the panel's own button does
    EXPECT_EQ(page.form().draft().folderPath, chosen.path().string());
    EXPECT_EQ(page.fields().field("Folder")->text(), QString::fromStdString(chosen.path().string()));
}

// Each kind as a stored method (the page loads the stored method when it comes on screen), with one category and
// one item of its own setting, so every section shows.
TEST(SyncPage, RenderingsOfThePageForEveryKind) {
    // Each kind's config is stored through the coordinator, so the page shows it as a stored
    // method. The addresses and names are fixed sample values.
    const std::pair<Backend, RemoteConfig> methods[] = {
        {Backend::off, RemoteConfig::off()},
        {Backend::folder, RemoteConfig::folder("/home/ada/Sync/Drovane")},
        {Backend::github, RemoteConfig::github(GitHubRepo("ada", "vault", "main", "drovane"))},
        {Backend::git, RemoteConfig::git(GitConfig("git@github.com:ada/vault.git", "main", ""))},
        {Backend::webdav, RemoteConfig::webdav("https://cloud.example.com/remote.php/dav/files/ada/Drovane/", "ada")},
        {Backend::s3, RemoteConfig::s3(S3Config("https://s3.eu-central-1.amazonaws.com", "", "vault", "", "AKIA1"))},
    };
    for (const auto& [backend, config] : methods) {
        SCOPED_TRACE(RemoteDraft::rawValue(backend));
        std::vector<std::unique_ptr<PageRig>> rigs;
        test::renderBothAppearances(
            QStringLiteral("sync-page-%1").arg(QString::fromUtf8(RemoteDraft::rawValue(backend))),
            [&rigs, config = config]() -> QWidget* {
                PageRig& rig = *rigs.emplace_back(std::make_unique<PageRig>());
                rig.session().saveCategory(std::nullopt, "Work", "briefcase", "blue");
                // A secret is applied with every config, so any kind with a credential field shows
                // the saved-secret placeholder in its picture.
                rig.coordinator().apply(config, std::string("secret"), true);
                rig.coordinator().setChoice(SyncCoordinator::ItemSyncChoice::never, UUID::random());
                return new SyncSettings(rig.session(), rig.coordinator(), [&rig] { return rig.wallClock; });
            },
            [backend = backend](QWidget* content, const QImage&, const QRect&, bool) {
                auto* page = static_cast<SyncSettings*>(content);
                EXPECT_EQ(page->form().draft().backend, backend);
                // Whatever the kind, the page's height is never smaller than the height its rules
                // ask for.
                EXPECT_GE(page->pageHeight(), page->ruleHeight());
                test::expectEveryLabelShowsItsText(content);
            });
    }
}
