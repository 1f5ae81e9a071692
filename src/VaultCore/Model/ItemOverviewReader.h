#pragma once
// Reads an overview straight from its JSON text, without building the JSON tree that ItemOverview::fromJSON reads:
// listing a vault reads thousands of overviews, and the tree costs more than opening the box they came in.
//
// Accepts exactly the texts that ItemOverview::fromJSON(JSONCoding::decode(text)) accepts and gives the same
// overview: the same JSON parser checks the text, a member given twice counts with its last value, and members it
// does not know are skipped. Stateless and thread-safe.

#include "Bytes.h"
#include "Model/ItemOverview.h"

namespace drovane::ItemOverviewReader {

// Throws JSONCoding::Error for text that is no JSON or no overview.
ItemOverview read(ByteView text);

}  // namespace drovane::ItemOverviewReader
