#pragma once
// Steps that several journeys take through the program's windows, as a person takes them: each one keys and clicks,
// then waits for what the program shows (its diagnostics, its windows) and fails with the program's log when that
// does not come. Controls are reached by keyboard; the few clicks aim at controls anchored to a window's corner.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "DrovaneCopy.h"
#include "PersonsBus.h"

namespace drovane::test {

struct LoginToAdd {
    QString title;
    QString username;
    QString website;
    QString password;
    QString authenticatorKey;  // Base32; none when empty
};

// Starts `copy` on the person's session bus, made in `busFolder`, with Qt's accessibility on, so that the bus reads
// what its windows show (PersonsBus::showingTexts). The session's folders must be the person's before (OrdinaryUser).
testing::AssertionResult startOnPersonsBus(DrovaneCopy& copy, const std::filesystem::path& busFolder,
                                           std::unique_ptr<PersonsBus>& bus);

// The main window, activated, keeping the keyboard and holding still; empty when there is none (and `why` says what
// went wrong).
QString mainWindowInFront(DrovaneCopy& copy, QString* why = nullptr);
// From the first start's welcome to an unlocked, new vault with `password`; returns the main window.
testing::AssertionResult createVault(DrovaneCopy& copy, const QString& password);

// A sync method as a person fills in the form: its row in the "Sync method" chooser ("Off", "Synced folder",
// "GitHub", "Git", "WebDAV", "S3-compatible") and the texts of the kind's fields, top to bottom (an empty text leaves
// a field as it is).
struct SyncMethod {
    static constexpr int githubRow = 2;
    static constexpr int gitRow = 3;
    static constexpr int webdavRow = 4;
    int chooserRow = webdavRow;
    QStringList fields;
};

// Ctrl+, in the main window, the Sync tab, the method chosen and typed in, Test, then Save: returns once the first
// sync after saving has ended well, with the settings window closed again.
testing::AssertionResult setUpSync(DrovaneCopy& copy, const SyncMethod& method);
// From the first start's welcome, the lock screen's "Connect an existing vault": the method and the vault's master
// password typed into the sheet, then Return; returns once the downloaded vault is open.
testing::AssertionResult connectExistingVault(DrovaneCopy& copy, const SyncMethod& method, const QString& password);
// "Sync now" in the application menu that the menu button at the foot of the sidebar opens; returns once every run
// started meanwhile has ended, the last one well (or, with `expectSuccess` false, failed).
testing::AssertionResult syncNow(DrovaneCopy& copy, bool expectSuccess = true);
// Edit on the open item page, the password replaced by `password`, and Return. `syncSetUp` as for addLogin.
testing::AssertionResult changePassword(DrovaneCopy& copy, const QString& password, bool syncSetUp = false);
// "New" > "Login" in the main window: returns once the sheet is in front with the cursor in its Title, before any
// sync method is set up (the sheet's Tab order then runs Title, Category, Username, Websites, Tags, Password, the
// password's generator button, the authenticator key's help, its field and its "Paste QR image").
testing::AssertionResult openNewLogin(DrovaneCopy& copy);
// "New" > "Login" in the main window, the sheet filled in and saved with Return. While a sync method is set up
// (`syncSetUp`) the sheet has a Sync row, and the step returns once the sync the save asks for has ended.
testing::AssertionResult addLogin(DrovaneCopy& copy, const LoginToAdd& login, bool syncSetUp = false);
// Ctrl+F, `query`, then Return: the first result's item page shows.
testing::AssertionResult searchAndOpenFirst(DrovaneCopy& copy, const QString& query);
// searchAndOpenFirst, then the password copied: succeeds once the clipboard holds `expected`.
testing::AssertionResult hasPassword(DrovaneCopy& copy, const QString& query, const QString& expected);
// The pointer rests on the application menu's button at the foot of the sidebar until its hint (the sync line, or
// the text of the sync's failure) shows.
testing::AssertionResult showSyncHint(DrovaneCopy& copy);
// The copy button of a row of the open item page (see ItemPageRow) clicked. The earlier secrets are the first two
// rows of the page's history, where they are below a login's one-time code and its one website.
enum class ItemPageRow { username, password, oneTimeCode, firstEarlierSecret, secondEarlierSecret };
testing::AssertionResult copyFromItemPage(DrovaneCopy& copy, ItemPageRow row);
inline const QString settingsTitle = QStringLiteral("Drovane Settings");
// Ctrl+, in the main window, until the settings window (titled settingsTitle) is in front and holds still.
testing::AssertionResult openSettings(DrovaneCopy& copy);
// Ctrl+Shift+L in the main window, until the lock screen shows.
testing::AssertionResult lockWithShortcut(DrovaneCopy& copy);
// The master password typed on the lock screen, and Return; `expectUnlocked` says whether it should open or be
// refused with a reason.
testing::AssertionResult unlock(DrovaneCopy& copy, const QString& password, bool expectUnlocked = true);
// Ctrl+Q in the main window, until the program has ended with 0.
testing::AssertionResult quit(DrovaneCopy& copy);

}  // namespace drovane::test
