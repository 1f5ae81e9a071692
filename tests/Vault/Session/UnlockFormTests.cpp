// The lock screen's form rules: which forms may be submitted, and the hint under the create form.

#include <gtest/gtest.h>

#include <QString>

#include "Session/UnlockForm.h"

using namespace drovane;
using UnlockForm::Face;

namespace {

// Eight emoji, each several code points (a family joined by zero-width joiners, a flag, a skin-toned hand, ...).
const QString eightEmoji = QString::fromUtf8(
    "\U0001F468\u200D\U0001F469\u200D\U0001F467"  // family
    "\U0001F1E9\U0001F1EA"                        // flag
    "\U0001F44D\U0001F3FD"                        // thumbs up, medium skin tone
    "\u2764\uFE0F"                                // red heart
    "\U0001F3F3\uFE0F\u200D\U0001F308"            // rainbow flag
    "\U0001F469\u200D\U0001F4BB"                  // woman at a computer
    "1\uFE0F\u20E3"                               // keycap one
    "\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1"  // people holding hands
);
// The same words written two ways: an "e" followed by a combining acute accent here, and a single
// precomposed "é" below. The counts and the confirmation match must treat the two alike.
const QString decomposed = QStringLiteral("cafe\u0301 au lait");  // e + combining acute
const QString precomposed = QStringLiteral("caf\u00E9 au lait");

}  // namespace

// characterCount counts what a reader sees as one character, not UTF-16 units or code points.
// Empty text gives 0, each ASCII letter counts once, and each joined or modified emoji counts
// once.
TEST(UnlockForm, CountsUserPerceivedCharacters) {
    EXPECT_EQ(UnlockForm::characterCount(QString()), 0);
    EXPECT_EQ(UnlockForm::characterCount(QStringLiteral("abc")), 3);
    EXPECT_EQ(UnlockForm::characterCount(eightEmoji), 8);
    // Checks that the emoji data really spans many UTF-16 units; otherwise the count of 8 above
    // would not show that units are being grouped.
    EXPECT_GT(eightEmoji.size(), 30) << "many more UTF-16 units than characters";
    // Decomposed text has one more UTF-16 unit than precomposed text, yet both must give the same
    // count.
    EXPECT_EQ(UnlockForm::characterCount(decomposed), UnlockForm::characterCount(precomposed));
    // Flags pair their regional indicators, after a joined emoji too; an odd one out stands alone.
    const QString germany = QString::fromUtf8("\U0001F1E9\U0001F1EA"),
                  france = QString::fromUtf8("\U0001F1EB\U0001F1F7");
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Four regional indicators in a row pair as first+second and third+fourth. That gives two
    // flags, not three overlapping ones.
    EXPECT_EQ(UnlockForm::characterCount(germany + france), 2);
    // Pairing starts again after the joined family: 1 for the family plus 2 flags gives 3.
    EXPECT_EQ(UnlockForm::characterCount(family + germany + france), 3);
    // france.left(2) is one surrogate pair, so it holds a single regional indicator. Germany pairs
    // to 1, the lone indicator stands alone as 1, and "a" is 1, so the total is 3.
    EXPECT_EQ(UnlockForm::characterCount(germany + france.left(2) + QStringLiteral("a")), 3);
}

// Each row gives one password and confirmation pair, with the expected results of all four form
// functions for that pair.
TEST(UnlockForm, ValidityAndCreateHint) {
    // The create form's minimum is 8 characters, counted the same way as characterCount.
    const QString atLeast = QStringLiteral("At least 8 characters. Use the eye to check what you typed.");
    const QString confirm = QStringLiteral("Type it again to confirm.");
    const QString mismatch = QStringLiteral("The two passwords do not match.");
    const QString good = QStringLiteral("Looks good.");
    // One row per input. lockValid is the lock face's verdict, createValid the create face's, and
    // problem says whether the create hint is shown as a fault.
    const struct {
        const char* name;
        QString password, confirmation;
        bool lockValid, createValid;
        QString hint;
        bool problem;
    } cases[] = {
        {"nothing typed", {}, {}, false, false, atLeast, false},
        {"only a confirmation", {}, QStringLiteral("x"), false, false, atLeast, true},
        {"one character", QStringLiteral("a"), {}, true, false, QStringLiteral("Too short: 1 of 8 characters."), true},
        {"seven characters", QStringLiteral("1234567"), QStringLiteral("1234567"), true, false,
         QStringLiteral("Too short: 7 of 8 characters."), true},
        {"eight, no confirmation", QStringLiteral("12345678"), {}, true, false, confirm, false},
        {"eight, confirmation differs", QStringLiteral("12345678"), QStringLiteral("12345679"), true, false, mismatch,
         true},
        {"eight, confirmation only begun", QStringLiteral("12345678"), QStringLiteral("1234"), true, false, mismatch,
         true},
        {"eight, matching", QStringLiteral("12345678"), QStringLiteral("12345678"), true, true, good, false},
        {"a space counts", QStringLiteral("1234567 "), QStringLiteral("1234567 "), true, true, good, false},
        {"eight emoji", eightEmoji, eightEmoji, true, true, good, false},
        {"canonically equivalent", decomposed, precomposed, true, true, good, false},
        {"differs only in case", QStringLiteral("Password"), QStringLiteral("password"), true, false, mismatch, true},
    };
    // Rows show the rules. The lock face accepts any non-empty password and ignores the
    // confirmation. The create face needs at least 8 characters and a confirmation that matches
    // exactly, case included, with a space counting as a character. A confirmation that is only a
    // prefix is already a mismatch. A confirmation typed before any password is flagged as a
    // problem, but nothing typed at all is not.
    for (const auto& c : cases) {
        // Every row runs the same assertions, so the row's name labels any failure.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnlockForm::valid(Face::lock, c.password, c.confirmation), c.lockValid);
        // "canonically equivalent" passes here: the decomposed and precomposed spellings count as
        // matching.
        EXPECT_EQ(UnlockForm::valid(Face::create, c.password, c.confirmation), c.createValid);
        EXPECT_EQ(UnlockForm::createHint(c.password, c.confirmation), c.hint);
        EXPECT_EQ(UnlockForm::createHintIsProblem(c.password, c.confirmation), c.problem);
    }
}
