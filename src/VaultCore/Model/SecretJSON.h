#pragma once
// JSON text of values that hold secrets (item details). The text is written and parsed in memory that is wiped
// before it is given back, including every buffer the writer outgrows and the parser's token buffer, so no copy
// of a secret is left behind in freed ordinary memory. Same format as JSONCoding::encode/decode.

#include "Bytes.h"
#include "Crypto/SecureBytes.h"
#include "Model/JSONCoding.h"

namespace drovane::SecretJSON {

// The compact text with sorted keys, in guarded memory. Throws JSONCoding::Error (or nlohmann's own exception) for
// text that is not valid UTF-8. The caller wipes its tree (JSONCoding::wipeStrings) when done with it.
SecureBytes encode(const JSONCoding::JSON& value);
// The parsed tree; throws JSONCoding::Error for anything that is not JSON or nests deeper than
// JSONCoding::maxNestingDepth. The tree's strings are ordinary memory of their exact size: the caller wipes them
// (JSONCoding::wipeStrings) once it has read them.
JSONCoding::JSON decode(ByteView text);

}  // namespace drovane::SecretJSON
