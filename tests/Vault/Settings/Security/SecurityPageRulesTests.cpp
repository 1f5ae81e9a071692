// The Security page's rules as tables: the hint under the new password, when "Change password" is enabled (counting
// characters as the user sees them and comparing texts as Unicode), and what the Touch ID section offers.

#include <gtest/gtest.h>

#include "Settings/SecurityPageRules.h"

using namespace drovane;
using namespace drovane::SecurityPageRules;
using State = VaultSession::State;

namespace {
// Emoji, each more than one UTF-16 unit; a family emoji (five code points joined) counts as one character.
const QString sevenEmoji = QString::fromUtf8("😀😀😀😀😀😀😀");
const QString eightEmoji = QString::fromUtf8("😀😀😀😀😀😀😀😀");
const QString sixEmojiAndAFamily = QString::fromUtf8("😀😀😀😀😀😀👨‍👩‍👧");
// "passwörd" precomposed (ö) and decomposed (o + combining diaeresis): eight characters either way.
const QString precomposed = QString::fromUtf8("passw\u00f6rd");
const QString decomposed = QString::fromUtf8("passwo\u0308rd");
}  // namespace

TEST(SecurityPageRules, PasswordHint) {
    struct Case {
        QString newPassword, confirmation, hint;
    };
    const Case cases[] = {
        {"", "", "At least 8 characters"},
        {"", "anything", "At least 8 characters"},
        {"seven77", "", "Too short"},
        {"seven77", "seven77", "Too short"},
        {"eight888", "", ""},
        {"eight888", "eight888", ""},
        {"eight888", "eight889", "Passwords don't match"},
        {"eight888", "Eight888", "Passwords don't match"},
        {eightEmoji, "", ""},
        {sevenEmoji, "", "Too short"},
        {sixEmojiAndAFamily, "", "Too short"},
        {precomposed, decomposed, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordHint(c.newPassword, c.confirmation), c.hint)
            << c.newPassword.toStdString() << " / " << c.confirmation.toStdString();
}

TEST(SecurityPageRules, ChangeIsEnabledOnlyForALongEnoughConfirmedPasswordAndACurrentOneWhileIdle) {
    struct Case {
        QString old, newPassword, confirmation;
        bool busy, enabled;
    };
    const Case cases[] = {
        {"current", "eight888", "eight888", false, true},
        {"current", "seven77", "seven77", false, false},
        {"current", "eight888", "", false, false},
        {"current", "eight888", "eight889", false, false},
        {"", "eight888", "eight888", false, false},
        {"current", "eight888", "eight888", true, false},
        {"current", eightEmoji, eightEmoji, false, true},
        {"current", sevenEmoji, sevenEmoji, false, false},
        {"current", sixEmojiAndAFamily, sixEmojiAndAFamily, false, false},
        {"current", precomposed, decomposed, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canChangePassword(c.old, c.newPassword, c.confirmation, c.busy), c.enabled)
            << c.old.toStdString() << " / " << c.newPassword.toStdString() << " / " << c.confirmation.toStdString()
            << (c.busy ? " (busy)" : "");
}

TEST(SecurityPageRules, CharactersAreCountedAsTheUserSeesThem) {
    EXPECT_EQ(characterCount(""), 0);
    EXPECT_EQ(characterCount("abc"), 3);
    EXPECT_EQ(characterCount(eightEmoji), 8);
    EXPECT_EQ(eightEmoji.size(), 16) << "two UTF-16 units each";
    EXPECT_EQ(characterCount(decomposed), 8);
    EXPECT_EQ(characterCount(sixEmojiAndAFamily), 7);
}

TEST(SecurityPageRules, TouchIDOffer) {
    struct Case {
        bool available, enabled;
        State state;
        TouchIDOffer offer;
    };
    const Case cases[] = {
        {false, true, State::unlocked, TouchIDOffer::unavailable},
        {false, false, State::locked, TouchIDOffer::unavailable},
        {true, true, State::locked, TouchIDOffer::enabled},
        {true, true, State::unlocked, TouchIDOffer::enabled},
        {true, false, State::locked, TouchIDOffer::unlockFirst},
        {true, false, State::noVault, TouchIDOffer::unlockFirst},
        {true, false, State::unlocked, TouchIDOffer::off},
    };
    for (const Case& c : cases)
        EXPECT_EQ(touchIDOffer(c.available, c.enabled, c.state), c.offer) << c.available << c.enabled << int(c.state);
    EXPECT_TRUE(offersPasswordChange(State::unlocked));
    EXPECT_FALSE(offersPasswordChange(State::locked));
    EXPECT_FALSE(offersPasswordChange(State::noVault));
    // In place of the controls: no word of unlocking before there is a vault to unlock.
    EXPECT_EQ(unlockFirstText(State::locked), "Unlock the vault to change this.");
    EXPECT_EQ(unlockFirstText(State::noVault),
              "There is no vault yet. Create one or connect an existing one to change this.");
}
