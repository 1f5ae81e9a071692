/*
 * Trims by moving two indices inward, so a text of only spaces and tabs comes back empty.
 */
#include "Session/TypedText.h"

namespace drovane::TypedText {

namespace {

bool isTrimmed(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

}  // namespace

QString trimmed(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isTrimmed(text[start])) ++start;
    while (end > start && isTrimmed(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace drovane::TypedText
