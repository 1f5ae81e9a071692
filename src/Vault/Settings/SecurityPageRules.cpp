/*
 * Implements the Security page's rules as free functions that keep nothing between calls.
 * passwordHint and canChangePassword both measure length with characterCount and compare with
 * sameText, so the hint and the change button agree on what counts as a character and as equal
 * text.
 */
#include "Settings/SecurityPageRules.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace drovane::SecurityPageRules {

TouchIDOffer touchIDOffer(bool available, bool enabled, VaultSession::State state) {
    if (!available) return TouchIDOffer::unavailable;
    if (enabled) return TouchIDOffer::enabled;
    // Comes after the enabled check so that a locked vault with a Touch ID slot still offers "Turn
    // off".
    if (state != VaultSession::State::unlocked) return TouchIDOffer::unlockFirst;
    return TouchIDOffer::off;
}

bool offersPasswordChange(VaultSession::State state) { return state == VaultSession::State::unlocked; }

QString unlockFirstText(VaultSession::State state) {
    if (state == VaultSession::State::noVault)
        return QStringLiteral("There is no vault yet. Create one or connect an existing one to change this.");
    // Both locked and unlocked reach this text; only noVault gets its own.
    return QStringLiteral("Unlock the vault to change this.");
}

// ICU, not QTextBoundaryFinder: Qt 6.4 splits emoji joined by zero-width joiners into several characters.
int characterCount(const QString& text) {
    // An empty text returns 0 without creating a break iterator.
    if (text.isEmpty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // If ICU cannot make the iterator, code points are counted instead, so e followed by a
    // combining accent counts 2 here.
    if (U_FAILURE(status)) return int(text.toUcs4().size());
    // The size is in UTF-16 units, so surrogate pairs reach ICU whole.
    const icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    characters->setText(unicode);
    int count = 0;
    // Each next() returns the end offset of one more cluster until DONE, so the loop counts
    // clusters: a thumbs-up with a skin tone counts 1.
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next()) ++count;
    return count;
}

bool sameText(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString passwordHint(const QString& newPassword, const QString& confirmation) {
    if (newPassword.isEmpty()) return QStringLiteral("At least 8 characters");
    if (characterCount(newPassword) < minimumPasswordLength) return QStringLiteral("Too short");
    // An empty confirmation gives no hint, so no mismatch shows before the user types it.
    if (confirmation.isEmpty() || sameText(confirmation, newPassword)) return QString();
    return QStringLiteral("Passwords don't match");
}

bool canChangePassword(const QString& oldPassword, const QString& newPassword, const QString& confirmation, bool busy) {
    return characterCount(newPassword) >= minimumPasswordLength && sameText(newPassword, confirmation) &&
           !oldPassword.isEmpty() && !busy;
}

}  // namespace drovane::SecurityPageRules
