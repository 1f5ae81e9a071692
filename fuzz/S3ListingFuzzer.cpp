// An S3 server's ListObjectsV2 answer.

#include "Sync/S3ListParser.h"
#include "Sync/SyncError.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Only SyncError is caught: a rejected listing ends the run quietly, while any other exception
    // reaches the fuzzer.
    try {
        S3ListParser::parse(ByteView(data, size));
    } catch (const SyncError&) {
    }
    return 0;
}
