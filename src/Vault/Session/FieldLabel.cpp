#include "Session/FieldLabel.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>

namespace drovane::FieldLabel {

QString of(const QString& key) {
    static const std::pair<const char*, const char*> fixed[] = {
        {"password", "Password"},          {"apiKey", "API key"},
        {"totpSeed", "Authenticator key"}, {"connectionString", "Connection string"},
        {"privateKey", "Private key"},     {"publicKey", "Public key"},
    };
    for (const auto& [from, to] : fixed) {
        if (key == QLatin1String(from)) return QString::fromLatin1(to);
    }
    if (key.isEmpty()) return key;
    // The first character is a whole grapheme; its full upper-case mapping may be longer (ß -> SS).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, key);
    const qsizetype firstEnd = std::max<qsizetype>(finder.toNextBoundary(), 1);
    return key.left(firstEnd).toUpper() + key.mid(firstEnd);
}

}  // namespace drovane::FieldLabel
