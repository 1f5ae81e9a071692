// What a sync credential typed into the program leaves in memory once the vault is locked, typed with real keys
// into the program's own windows under openbox: the Sync page's credential field of each kind (WebDAV's password
// and S3's secret key tried, saved and synced; a GitHub token typed, carried to another kind and back, and left
// unsaved), and the connect sheet's credential and master password, connected and synced. Nothing of them may stay
// anywhere in the process: not whole, not without its first character (what emptying a string leaves), not its
// last characters (past what the allocator writes into a freed block), in UTF-8 and in UTF-16, and not one
// character per entry of a line edit's undo history.
//
// The allocator runs as in the program: freed blocks are filled (M_PERTURB) and glibc's per-thread cache stays on,
// keeping its small blocks unfilled until they are reused, so a buffer freed without being wiped shows as surely as
// one still held. Each server runs in a child process, so that its own copies of the credential are not searched.

#include <gtest/gtest.h>
#include <malloc.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "App/MainWindow.h"
#include "App/SettingsWindow.h"
#include "DesktopInput.h"
#include "Main/MainWindowState.h"
#include "MainWindowRig.h"
#include "Platform/MemoryHardening.h"
#include "Settings/SyncMethodForm.h"
#include "Store/VaultStore.h"
#include "Support/MemoryScan.h"
#include "Support/S3TestServers.h"
#include "Support/ServerInChild.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncEngine.h"
#include "Sync/WebDAVStore.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Settings/RemoteDraftFields.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Settings/SyncSettings.h"
#include "UI/Unlock/ConnectVaultSheet.h"
#include "UI/Unlock/UnlockView.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

using Backend = RemoteDraft::Backend;
using Status = SyncCoordinator::Status;

// The canaries come from the program's constants, which are not searched.
constexpr char davUser[] = "canary-user";
constexpr char davPassword[] = "dav-canary-Rk2Wm9Qx4Tz7Lp8N";
constexpr char gitHubToken[] = "github_pat_canaryXw3Rt7Yu1Io5";
constexpr char masterPassword[] = "master-canary-Hb6Vn2Jc8Gd4";
// How far apart Qt's line edit keeps the characters of its undo history: one entry of this size per character.
constexpr size_t historyEntry = 16;

// Every place where a form of `secret` lies in the process, named.
std::vector<std::string> traces(std::string_view name, std::string_view secret) {
    std::vector<std::string> found;
    const struct {
        const char* form;
        std::string_view text;
    } forms[] = {{"whole", secret}, {"without its first character", secret.substr(1)}, {"its end", tailOf(secret, 12)}};
    for (const auto& form : forms)
        for (Encoding encoding : {Encoding::utf8, Encoding::utf16})
            for (const std::string& place : findInMemory(form.text, encoding))
                found.push_back(std::string(name) + ", " + form.form +
                                (encoding == Encoding::utf16 ? " in UTF-16" : "") + ", at " + place);
    for (const std::string& place : findSpacedInMemory(tailOf(secret, 12), historyEntry))
        found.push_back(std::string(name) + ", one character per undo entry, at " + place);
    return found;
}

// A field of the sync-method form and what a person types there (a constant, or a text the test keeps: no copy of
// a secret is made for typing it).
struct Typed {
    const char* label;
    std::string_view text;
};

class SyncSecretMemoryTest : public testing::Test {
  protected:
    void SetUp() override { ::mallopt(M_PERTURB, MemoryHardening::perturbByte); }  // the program's setting

    // The settings window on its Sync page, as a person opens it; the page's kind is `backend`.
    bool openSyncPage(MainWindowRig& rig, Backend backend) {
        settings_ =
            std::make_unique<SettingsWindow>(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
        settings_->show();
        if (!showForReal(settings_.get(), settings_->size())) return false;
        auto* view = settings_->findChild<SettingsView*>();
        if (!click(view->tabButton(SettingsTab::sync))) return false;
        if (!waitUntil([&] { return view->tab() == SettingsTab::sync; })) return false;
        page_ = static_cast<SyncSettings*>(view->page(SettingsTab::sync));
        choose(backend);
        return resizeForReal(settings_.get(), settings_->size()) && page_->isVisible();
    }
    void choose(Backend backend) {
        page_->fields().chooser()->setSelection(QString::fromUtf8(RemoteDraft::rawValue(backend)));
    }
    // Clicks into each field and types its text, as a person does.
    static bool type(RemoteDraftFields& fields, const std::vector<Typed>& typed) {
        for (const Typed& row : typed) {
            QLineEdit* field = fields.field(QString::fromUtf8(row.label));
            if (!field) {
                ADD_FAILURE() << "no field " << row.label;
                return false;
            }
            if (!click(field) || !waitUntil([&] { return field->hasFocus(); })) return false;
            if (!typeKeyByKey(row.text)) return false;
        }
        return true;
    }
    // Clicks `button` once it is enabled and the window has settled, and waits until `done`.
    bool press(PillButton* button, const std::function<bool()>& done) {
        if (!waitUntil([&] { return button->isEnabled(); })) return false;
        if (!resizeForReal(button->window(), button->window()->size()) || !click(button)) return false;
        return waitUntil([&] {
            rig_->pump(0);
            return done();
        });
    }
    // Test (whose answer begins with `passed`), Save, and the first sync, which the save asks for. Then the
    // credential is the vault's alone, sealed there: nothing of it may be left in the process, before the lock as
    // after it.
    void testSaveSyncAndLock(std::string_view name, std::string_view secret, const char* passed) {
        ASSERT_TRUE(press(page_->testButton(), [&] { return page_->form().message().has_value(); }));
        ASSERT_TRUE(page_->form().message()->startsWith(QLatin1String(passed)))
            << page_->form().message()->toStdString();
        ASSERT_TRUE(press(page_->saveButton(), [&] { return page_->form().message() == SyncMethodForm::savedText; }));
        ASSERT_TRUE(waitUntil([&] {
            rig_->pump(0);
            return rig_->sync->lastSyncAt().has_value();
        }));
        ASSERT_EQ(rig_->sync->status(), Status::idle());
        EXPECT_EQ(traces(name, secret), std::vector<std::string>()) << "once saved and synced";
        lock();
        EXPECT_EQ(traces(name, secret), std::vector<std::string>()) << "after the lock";
    }
    // The vault locked as the program locks it, the windows' deferred deletions done.
    void lock() {
        rig_->session->lock();
        rig_->pump(0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_EQ(rig_->session->state(), VaultSession::State::locked);
    }

    std::unique_ptr<MainWindowRig> rig_;
    std::unique_ptr<SettingsWindow> settings_;
    SyncSettings* page_ = nullptr;
};

TEST_F(SyncSecretMemoryTest, AWebDAVPasswordTestedSavedAndSyncedIsGoneAfterALock) {
    ServerInChild apache(ServerInChild::apacheWebDAV(davUser, davPassword));
    ASSERT_FALSE(apache.address().empty());
    rig_ = std::make_unique<MainWindowRig>();
    rig_->unlock();
    ASSERT_TRUE(openSyncPage(*rig_, Backend::webdav));
    ASSERT_TRUE(type(page_->fields(),
                     {{"Folder address", apache.address()}, {"Username", davUser}, {"Password", davPassword}}));
    ASSERT_EQ(page_->form().draft().secret, davPassword);
    testSaveSyncAndLock("the password", davPassword, "Signed in to");
}

TEST_F(SyncSecretMemoryTest, AnS3SecretKeyTestedSavedAndSyncedIsGoneAfterALock) {
    ServerInChild s3([](const auto& ready) {
        S3TestServer server;
        ready(server.endpoint());
    });
    ASSERT_FALSE(s3.address().empty());
    rig_ = std::make_unique<MainWindowRig>();
    rig_->unlock();
    ASSERT_TRUE(openSyncPage(*rig_, Backend::s3));
    ASSERT_TRUE(type(page_->fields(), {{"Endpoint", s3.address()},
                                       {"Region", S3TestServer::region},
                                       {"Bucket", "vault"},
                                       {"Access key ID", S3TestServer::accessKey},
                                       {"Secret access key", S3TestServer::secretKey}}));
    testSaveSyncAndLock("the secret key", S3TestServer::secretKey, "Bucket vault is reachable.");
}

// GitHub is not reachable from here: the token is typed, shown under another kind and back, and left unsaved.
TEST_F(SyncSecretMemoryTest, AGitHubTokenTypedButNotSavedIsGoneAfterALock) {
    rig_ = std::make_unique<MainWindowRig>();
    rig_->unlock();
    ASSERT_TRUE(openSyncPage(*rig_, Backend::github));
    ASSERT_TRUE(
        type(page_->fields(), {{"Owner", "ada"}, {"Repository", "vault"}, {"Fine-grained token", gitHubToken}}));
    choose(Backend::s3);
    ASSERT_EQ(page_->fields().field("Secret access key")->text(),
              QLatin1String(gitHubToken));  // one secret for every kind
    choose(Backend::github);
    lock();

    EXPECT_EQ(traces("the token", gitHubToken), std::vector<std::string>());
}

// Another computer's vault on Apache, reached through the connect sheet of a computer without one.
TEST_F(SyncSecretMemoryTest, TheConnectSheetsPasswordAndMasterPasswordAreGoneAfterALock) {
    ServerInChild apache(ServerInChild::apacheWebDAV(davUser, davPassword, [](const std::string& collection) {
        TempDir elsewhere;
        std::shared_ptr<VaultStore> vault =
            VaultStore::create(elsewhere / "vault", password(masterPassword), fastKDFParams(), UUID::random());
        vault->save(loginOverview("Mail"), loginDetails("an item to receive"));
        auto store = std::make_shared<WebDAVStore>(collection, davUser, davPassword);
        store->verify();  // makes the collection, as the connection test does
        SyncEngine(vault, store).sync();
    }));
    ASSERT_FALSE(apache.address().empty());
    rig_ = std::make_unique<MainWindowRig>(false);
    std::unique_ptr<MainWindow> window = rig_->makeWindow();
    window->state().setDidShowWelcome(true);
    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    QPointer<UnlockView> screen = window->findChild<UnlockView*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(click(screen->connectButton()));
    QPointer<ConnectVaultSheet> sheet;
    ASSERT_TRUE(waitUntil(
        [&] { return (sheet = qobject_cast<ConnectVaultSheet*>(screen->connectSheet())) && sheet->isVisible(); }));
    sheet->fields().chooser()->setSelection(QString::fromUtf8(RemoteDraft::rawValue(Backend::webdav)));
    ASSERT_TRUE(type(sheet->fields(),
                     {{"Folder address", apache.address()}, {"Username", davUser}, {"Password", davPassword}}));
    QLineEdit* master = sheet->passwordInput()->field();
    ASSERT_TRUE(click(master));
    ASSERT_TRUE(waitUntil([&] { return master->hasFocus(); }));
    ASSERT_TRUE(typeKeyByKey(masterPassword));

    const auto bothTraces = [] {
        std::vector<std::string> found = traces("the password", davPassword);
        for (std::string& place : traces("the master password", masterPassword)) found.push_back(std::move(place));
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return sheet->connectButton()->isEnabled(); }));
    ASSERT_TRUE(click(sheet->connectButton()));
    ASSERT_TRUE(waitUntil([&] {
        rig_->pump(0);
        return rig_->session->state() == VaultSession::State::unlocked && (!sheet || !sheet->isVisible());
    })) << rig_->session->lastError().value_or(QString()).toStdString();
    // Once connected, the credential is the new vault's alone, sealed there, and the master password its key's:
    // the sheet holds neither while it waits to be deleted.
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(bothTraces(), std::vector<std::string>()) << "once connected";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        rig_->pump(0);
        return rig_->sync->lastSyncAt().has_value();
    }));
    ASSERT_EQ(rig_->sync->status(), Status::idle());
    lock();

    EXPECT_EQ(bothTraces(), std::vector<std::string>()) << "after the lock";
}

}  // namespace
}  // namespace drovane::test
