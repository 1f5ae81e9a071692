#pragma once
// The name an item field goes by on screen, shared by the design system (Theme::label) and the logic's messages.

#include <QString>

namespace drovane::FieldLabel {

// "password" gives "Password", "apiKey" "API key", "totpSeed" "Authenticator key", "connectionString" "Connection
// string", "privateKey" "Private key", "publicKey" "Public key"; any other key comes back with its first character
// (a whole grapheme) upper-cased.
QString of(const QString& key);

// A label (as `of` gives it) as it reads inside a sentence ("Copy password", "Generate a new API key"): its first
// letter in lower case, unless the label starts with an abbreviation written in capitals ("API key").
QString inSentence(const QString& label);

}  // namespace drovane::FieldLabel
