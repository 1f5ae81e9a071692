#pragma once
// Text the user types, as names are taken from it.

#include <QString>

namespace drovane::TypedText {

// `text` without spaces (any Unicode space separator) and tabs at either end; line breaks stay.
QString trimmed(const QString& text);

}  // namespace drovane::TypedText
