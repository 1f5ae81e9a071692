#pragma once
// The name an item field goes by on screen, shared by the design system (Theme::label) and the logic's messages.

#include <QString>

namespace drovane::FieldLabel {

// "password" gives "Password", "apiKey" "API key", "totpSeed" "Authenticator key", "connectionString" "Connection
// string", "privateKey" "Private key", "publicKey" "Public key"; any other key comes back with its first character
// (a whole grapheme) upper-cased.
QString of(const QString& key);

}  // namespace drovane::FieldLabel
