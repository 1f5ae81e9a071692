/*
 * Turns stored field keys into on-screen names, and names into their form inside a sentence.
 */
#include "Session/FieldLabel.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>

namespace drovane::FieldLabel {
namespace {

// Where the first character ends: a whole grapheme.
qsizetype firstCharacterEnd(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // At least 1, so left() takes one code unit even if the finder reports no boundary; for "e"
    // followed by a combining accent the end is 2, which keeps the accent with its letter.
    return std::max<qsizetype>(finder.toNextBoundary(), 1);
}

}  // namespace

QString of(const QString& key) {
    static const std::pair<const char*, const char*> fixed[] = {
        {"password", "Password"},          {"apiKey", "API key"},
        {"totpSeed", "Authenticator key"}, {"connectionString", "Connection string"},
        {"privateKey", "Private key"},     {"publicKey", "Public key"},
    };
    // The table is matched before the empty check and the general rule, so "apiKey" gives "API
    // key" rather than "ApiKey".
    for (const auto& [from, to] : fixed) {
        if (key == QLatin1String(from)) return QString::fromLatin1(to);
    }
    if (key.isEmpty()) return key;
    // Its full upper-case mapping may be longer (ß -> SS).
    const qsizetype firstEnd = firstCharacterEnd(key);
    return key.left(firstEnd).toUpper() + key.mid(firstEnd);
}

QString inSentence(const QString& label) {
    // Two leading capitals mark an abbreviation: "API key" stays as it is, "Password" becomes
    // "password", and a one-character label such as "A" is lowered to "a".
    if (label.isEmpty() || (label.size() >= 2 && label.at(0).isUpper() && label.at(1).isUpper())) return label;
    const qsizetype firstEnd = firstCharacterEnd(label);
    return label.left(firstEnd).toLower() + label.mid(firstEnd);
}

}  // namespace drovane::FieldLabel
