#pragma once
// What the Security settings page offers, decided from the session's state: which Touch ID controls it shows, when
// the master password can be changed, and the hint under the new password. Pure functions, main thread or any.

#include <QString>

#include "Session/VaultSession.h"

namespace drovane::SecurityPageRules {

inline constexpr int pageHeight = 540;
// The least number of characters (as the user sees them) of a new master password.
inline constexpr int minimumPasswordLength = 8;

// The Touch ID section's content, from the first case that applies: the computer cannot prompt (unavailable); the
// open vault has a Touch ID slot (enabled: "Turn off" is offered, locked or not); the vault is not unlocked
// (unlockFirst); otherwise off ("Turn on").
enum class TouchIDOffer { unavailable, enabled, unlockFirst, off };
TouchIDOffer touchIDOffer(bool available, bool enabled, VaultSession::State state);

// The master password can only be changed while the vault is unlocked.
bool offersPasswordChange(VaultSession::State state);
// What a section says in place of the controls it keeps for the unlocked vault: "Unlock the vault to change this.",
// or, before there is a vault, that there is none yet.
QString unlockFirstText(VaultSession::State state);

// Characters as the user sees them (grapheme clusters): "é" written as e and a combining accent counts one, and so
// does an emoji made of several code points.
int characterCount(const QString& text);
// Equal as Unicode text: canonically equivalent sequences (a precomposed "é" and e with a combining accent) count
// as equal.
bool sameText(const QString& a, const QString& b);

// The hint under the new password, from the first rule that applies: "At least 8 characters" while it is empty,
// "Too short" under 8 characters, nothing while the confirmation is empty or equal, else "Passwords don't match".
QString passwordHint(const QString& newPassword, const QString& confirmation);
// The new password has at least 8 characters and equals the confirmation, the current one is not empty, and no key
// operation runs.
bool canChangePassword(const QString& oldPassword, const QString& newPassword, const QString& confirmation, bool busy);

}  // namespace drovane::SecurityPageRules
