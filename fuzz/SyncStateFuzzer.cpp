// "sync.json" (mode 0) and the saved sync selection (mode 1), as a damaged or planted file holds them. A value that
// decodes must encode and decode again to the same value.

#include <cstdlib>

#include "FuzzSupport.h"
#include "Model/JSONCoding.h"
#include "Sync/SyncSelection.h"
#include "Sync/SyncState.h"

using namespace drovane;

namespace {

template <class Value>
void roundTrip(ByteView text) {
    std::optional<Value> value;
    try {
        value = Value::fromJSON(JSONCoding::decode(text));
    } catch (const JSONCoding::Error&) {
        return;
    }
    if (!(Value::fromJSON(JSONCoding::decode(JSONCoding::encode(value->toJSON()))) == *value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [mode, rest] = fuzz::split(data, size);
    if (mode % 2 == 0)
        roundTrip<SyncState>(rest);
    else
        roundTrip<SyncSelection>(rest);
    return 0;
}
