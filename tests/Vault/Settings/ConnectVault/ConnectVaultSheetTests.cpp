#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <set>

#include "AppTest.h"
#include "CoordinatorRig.h"
#include "Settings/ConnectVaultForm.h"
#include "Store/VaultStore.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitStore.h"
#include "Sync/SyncEngine.h"
#include "Sync/SyncError.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Settings/RemoteDraftFields.h"
#include "UI/Unlock/ConnectVaultSheet.h"
#include "UI/Unlock/UnlockView.h"

using namespace drovane;
namespace fs = std::filesystem;
using Backend = RemoteDraft::Backend;

namespace {

// Git may reach repositories through file:// here; the program allows only ssh and https.
std::shared_ptr<RemoteStore> storesWithFileGit(const RemoteConfig& config, const std::optional<std::string>& secret) {
    // Only git configurations are redirected, to a GitStore that is also given the "file" scheme;
    // every other backend is built by the configuration's own makeStore.
    if (const GitConfig* git = config.payload<GitConfig>())
        return std::make_shared<GitStore>(*git, GitStore::defaultCacheRoot(), "file");
    return config.makeStore(secret);
}

// A bare repository at `folder`; with `items`, another computer's vault holding them was pushed there. Its address.
std::string bareRepository(const fs::path& folder, std::set<UUID>* items = nullptr) {
    // A failing init is reported together with the command's output, but the function still goes
    // on and returns the address.
    const test::ProgramResult made =
        test::runProgram({"git", "init", "--quiet", "--bare", "-b", "main", folder.string()});
    EXPECT_EQ(made.exitStatus, 0) << made.output;
    const std::string address = "file://" + folder.string();
    if (items) {
        // The pushed vault uses the rig's master password and fast key-derivation parameters, so
        // typing that password into the sheet opens it quickly. The vault is named after the
        // folder.
        std::shared_ptr<VaultStore> vault =
            VaultStore::create(folder.string() + " vault", test::password(test::SessionRig::masterPassword),
                               test::fastKDFParams(), UUID::random());
        // Two login items are saved and their ids collected, giving the exact set the joining
        // computer must list once it unlocks.
        for (const char* title : {"Mail", "Bank"})
            items->insert(vault->save(test::loginOverview(title), test::loginDetails("pw")).id());
        // One sync with no secret pushes the vault to branch main; without it the repository would
        // stay empty, like the one made when items is null.
        SyncEngine(vault, storesWithFileGit(RemoteConfig::git(GitConfig(address, "main", "")), std::nullopt)).sync();
    }
    return address;
}

// A computer without a vault, its lock screen on the create face, the connect sheet open over it.
struct SheetRig : test::CoordinatorRig {
    SheetRig() {
        // Installed before startCoordinator, so the coordinator started next makes its stores
        // through storesWithFileGit.
        makeRemoteStore = storesWithFileGit;
        startCoordinator();
        UnlockView::Hooks hooks;
        // The lock screen builds its sheet through this hook; returning a ConnectVaultSheet lets
        // the rig cast screen->connectSheet() back to it.
        hooks.makeConnectSheet = [](VaultSession& session, QWidget* parent) -> QDialog* {
            return new ConnectVaultSheet(session, parent);
        };
        screen = std::make_unique<UnlockView>(session(), std::move(hooks));
        screen->resize(800, 600);
        screen->show();
        screen->connectButton()->click();
        // qobject_cast yields null if the screen opened some other dialog, which tests check with
        // ASSERT_NE before using the sheet.
        sheet = qobject_cast<ConnectVaultSheet*>(screen->connectSheet());
    }
    void choose(Backend backend) {
        // The chooser is keyed by each backend's raw value, not by the title it shows.
        sheet->fields().chooser()->setSelection(QString::fromUtf8(RemoteDraft::rawValue(backend)));
    }
    void type(QLineEdit* field, const QString& text) {
        // Select-all and Delete clear the field through key events, so the sheet reacts as it
        // would to real typing. An empty text stops after the clearing.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(field, text);
    }
    void type(const QString& label, const QString& text) {
        QLineEdit* field = sheet->fields().field(label);
        // ASSERT_NE returns from this helper, so a label that names no field fails the test
        // instead of dereferencing null.
        ASSERT_NE(field, nullptr) << label.toStdString();
        type(field, text);
    }
    void typePassword(const QString& text) { type(sheet->passwordInput()->field(), text); }
    // Connect, then the download and unlock in the background and their completion.
    void connect() {
        // A disabled Connect would make the click do nothing, so the test stops here rather than
        // checking a sheet that never tried.
        ASSERT_TRUE(sheet->connectButton()->isEnabled());
        sheet->connectButton()->click();
        // The click only queues the download and unlock. runAll runs them, settle follows, and
        // flushing DeferredDelete destroys a sheet that was scheduled for deletion, so the sheet
        // pointer reads null.
        background.runAll();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Ids of the items the session now lists, compared with the set that bareRepository pushed.
    std::set<UUID> listed() {
        std::set<UUID> ids;
        for (const ItemOverview& item : session().items()) ids.insert(item.id());
        return ids;
    }

    std::unique_ptr<UnlockView> screen;
    // A QPointer, so a closed and deleted sheet reads as null instead of dangling.
    QPointer<ConnectVaultSheet> sheet;
};

}  // namespace

TEST(ConnectVaultSheet, JoinsAVaultPushedToABareGitRepositoryAndEndsUnlockedWithItsItems) {
    test::TempDir elsewhere;
    std::set<UUID> items;
    const std::string address = bareRepository(elsewhere / "vault.git", &items);
    SheetRig rig;
    ASSERT_NE(rig.sheet, nullptr);
    rig.choose(Backend::git);
    rig.type("Repository address", QString::fromStdString(address));
    // The address alone is not enough: Connect stays disabled until a password is typed as well.
    EXPECT_FALSE(rig.sheet->connectButton()->isEnabled());
    rig.typePassword(QString::fromStdString(test::SessionRig::masterPassword));
    rig.connect();

    // On success no error remains, the session is unlocked with exactly the pushed items, and the
    // coordinator keeps the git remote on branch main.
    EXPECT_EQ(rig.session().lastError(), std::nullopt);
    EXPECT_EQ(rig.session().state(), VaultSession::State::unlocked);
    EXPECT_EQ(rig.listed(), items);
    EXPECT_EQ(rig.coordinator().config(), RemoteConfig::git(GitConfig(address, "main", "")));
    // A null pointer means the sheet closed and was deleted.
    EXPECT_EQ(rig.sheet, nullptr);  // closed
    EXPECT_FALSE(rig.screen->isConnecting());
}

TEST(ConnectVaultSheet, AWrongPasswordOrAnEmptyRemoteSaysWhyAndLeavesNothingBehind) {
    test::TempDir elsewhere;
    std::set<UUID> items;
    const std::string pushed = bareRepository(elsewhere / "vault.git", &items);
    const std::string empty = bareRepository(elsewhere / "empty.git");
    // Both failures go through the same steps, each in a fresh rig so that nothing from one case
    // carries into the next.
    const struct {
        const char* name;
        std::string address;
        std::string password;
        QString message;
    } cases[] = {
        {"a wrong password", pushed, "not it", "Wrong password or corrupted data."},
        {"an empty repository", empty, test::SessionRig::masterPassword,
         QString::fromUtf8(SyncError::notFound("vault.vhdr").what())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetRig rig;
        rig.choose(Backend::git);
        rig.type("Repository address", QString::fromStdString(c.address));
        rig.typePassword(QString::fromStdString(c.password));
        rig.connect();
        // After a failure the sheet stays open with the reason shown and the typed password kept.
        // The session still has no vault, no file was left at its URL, and sync stays off.
        ASSERT_NE(rig.sheet, nullptr);
        EXPECT_EQ(rig.sheet->messageLabel()->text(), c.message);
        EXPECT_FALSE(rig.sheet->messageLabel()->isHidden());
        EXPECT_EQ(rig.sheet->passwordInput()->text(), QString::fromStdString(c.password));
        EXPECT_EQ(rig.session().state(), VaultSession::State::noVault);
        EXPECT_FALSE(fs::exists(rig.session().vaultURL()));
        EXPECT_EQ(rig.coordinator().config(), RemoteConfig::off());
        EXPECT_TRUE(rig.sheet->connectButton()->isEnabled());  // the same attempt can be made again
    }
}

TEST(ConnectVaultSheet, ConnectWaitsForACompleteRemoteAPasswordAndTheCredentialItNeeds) {
    SheetRig rig;
    ConnectVaultSheet& sheet = *rig.sheet;
    // Fresh: GitHub with branch "main" and nothing else; no way to turn sync off.
    EXPECT_EQ(sheet.form().draft().backend, Backend::github);
    EXPECT_EQ(sheet.fields().field("Branch")->text(), "main");
    EXPECT_EQ(sheet.fields().field("Owner")->text(), "");
    EXPECT_EQ(sheet.fields().field("Fine-grained token")->placeholderText(), "github_pat_\u2026");
    EXPECT_EQ(sheet.passwordInput()->text(), "");
    EXPECT_TRUE(sheet.messageLabel()->isHidden());
    EXPECT_FALSE(sheet.connectButton()->isEnabled());
    QStringList offered;
    for (const Dropdown::Option& option : sheet.fields().chooser()->options()) offered << option.title;
    EXPECT_EQ(offered, (QStringList{"Synced folder", "GitHub", "Git (SSH)", "WebDAV", "S3-compatible"}));

    rig.type("Owner", "ada");
    rig.type("Repository", "vault");
    rig.typePassword("pw");
    EXPECT_FALSE(sheet.connectButton()->isEnabled());  // GitHub needs its token
    rig.type("Fine-grained token", "github_pat_1");
    EXPECT_TRUE(sheet.connectButton()->isEnabled());
    // Clearing the token disables Connect again, so the button follows every edit and not only the
    // first one.
    rig.type("Fine-grained token", "");
    EXPECT_FALSE(sheet.connectButton()->isEnabled());

    rig.choose(Backend::folder);  // a folder needs no credential, only its path
    // Switching to a folder drops GitHub's requirements, but the empty Folder path still keeps
    // Connect disabled.
    EXPECT_FALSE(sheet.connectButton()->isEnabled());
    rig.type("Folder", "/srv/vault");
    EXPECT_TRUE(sheet.connectButton()->isEnabled());

    // Whatever keeps the session busy (here creating a vault) keeps Connect disabled until it ends.
    rig.session().createVault("another password");
    ASSERT_TRUE(rig.session().busy());
    EXPECT_FALSE(sheet.connectButton()->isEnabled());
    // Return pressed while the session is busy must not start a connect. After runAll only the
    // created vault is there, and the session is unlocked without any remote.
    QTest::keyClick(&sheet, Qt::Key_Return);
    rig.background.runAll();
    EXPECT_FALSE(rig.session().busy());
    EXPECT_TRUE(sheet.connectButton()->isEnabled());
    EXPECT_EQ(rig.session().state(), VaultSession::State::unlocked);  // the vault created, nothing connected

    // Return acts only while Connect may; Escape always closes.
    rig.typePassword("");
    // The emptied password disables Connect, so busy staying false shows that Return started no
    // work.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(rig.session().busy());
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // Escape closes the sheet, and flushing deferred deletes lets the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rig.sheet, nullptr);
}

// The sheet for the shortest and the longest form: every text whole, the bar's buttons inside the sheet and readable,
// Connect waiting for the fields.
TEST(ConnectVaultSheet, Renderings) {
    // Each call of the factory adds its own rig to this vector, which keeps the session every
    // rendered sheet refers to alive until the test ends.
    std::vector<std::unique_ptr<test::CoordinatorRig>> rigs;
    for (Backend backend : {Backend::github, Backend::s3}) {
        test::renderBothAppearances(
            QStringLiteral("connect-sheet-%1").arg(QString::fromUtf8(RemoteDraft::rawValue(backend))),
            [&rigs, backend]() -> QWidget* {
                test::CoordinatorRig& rig = *rigs.emplace_back(std::make_unique<test::CoordinatorRig>());
                rig.startCoordinator();
                auto* sheet = new ConnectVaultSheet(rig.session());
                sheet->fields().chooser()->setSelection(QString::fromUtf8(RemoteDraft::rawValue(backend)));
                return sheet;
            },
            [](QWidget* content, const QImage& picture, const QRect& area, bool) {
                auto* sheet = static_cast<ConnectVaultSheet*>(content);
                EXPECT_EQ(sheet->width(), ConnectVaultSheet::size);
                test::expectEveryLabelShowsItsText(sheet);
                EXPECT_FALSE(sheet->connectButton()->isEnabled());
                // The background is sampled two pixels inside the sheet's top-left corner. Each
                // button must contrast with it by more than 1.5.
                const QColor background = picture.pixelColor(area.topLeft() + QPoint(2, 2));
                for (QWidget* button :
                     {static_cast<QWidget*>(sheet->cancelButton()), static_cast<QWidget*>(sheet->connectButton())}) {
                    // mapTo gives the button's offset inside the sheet, and adding area's top-left
                    // turns it into picture coordinates. A button that sticks out past the sheet
                    // therefore fails the contains check.
                    const QRect place(button->mapTo(sheet, QPoint()) + area.topLeft(), button->size());
                    EXPECT_TRUE(area.contains(place)) << button->accessibleName().toStdString();
                    EXPECT_GT(test::strongestContrast(picture, place, background), 1.5) << "the button shows";
                }
            });
    }
}
