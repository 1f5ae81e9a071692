/*
 * The master password and two logins that the journeys type in; only the mail login has an
 * authenticator key.
 */
#pragma once
// The logins the journeys' person keeps.

#include "DrovaneSteps.h"

namespace drovane::test {

inline const QString masterPassword = "correct horse battery staple";
// FirstStartJourney finds this login by searching "mail", then checks its copied password and
// one-time code.
inline const LoginToAdd mailLogin{"Example Mail", "ada@example.com", "mail.example.com", "S3cret-pass-0",
                                  "JBSWY3DPEHPK3PXP"};
inline const LoginToAdd bankLogin{"Harbour Bank", "ada.l", "bank.example.org", "another-Pass-7", ""};

}  // namespace drovane::test
