// A WebDAV server's Multi-Status listing.

#include "Sync/DAVMultistatus.h"
#include "Sync/SyncError.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A SyncError is the parser's refusal of a bad listing; any other exception or crash reaches
    // the fuzzer.
    try {
        DAVMultistatus::parse(ByteView(data, size));
    } catch (const SyncError&) {
    }
    return 0;
}
