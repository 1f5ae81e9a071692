#pragma once
// Steps that several journeys take through the program's windows, as a person takes them: each one keys and clicks,
// then waits for what the program shows (its diagnostics, its windows) and fails with the program's log when that
// does not come. Controls are reached by keyboard; the few clicks aim at controls anchored to a window's corner.

#include <gtest/gtest.h>

#include <QString>

#include "DrovaneCopy.h"

namespace drovane::test {

struct LoginToAdd {
    QString title;
    QString username;
    QString website;
    QString password;
    QString authenticatorKey;  // Base32; none when empty
};

// From the first start's welcome to an unlocked, new vault with `password`; returns the main window.
testing::AssertionResult createVault(DrovaneCopy& copy, const QString& password);
// "New" > "Login" in the main window, the sheet filled in and saved with Return.
testing::AssertionResult addLogin(DrovaneCopy& copy, const LoginToAdd& login);
// Ctrl+F, `query`, then Return: the first result's item page shows.
testing::AssertionResult searchAndOpenFirst(DrovaneCopy& copy, const QString& query);
// The copy button of a row of the open item page (see ItemPageRow) clicked.
enum class ItemPageRow { username, password, oneTimeCode };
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
