// The application's reading of what the extension asks: each frame's payload, as the bridge socket hands it over,
// decoded into a request. The framing in front of it is NativeFramesFuzzer's.

#include "Bridge/BridgeRequest.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BridgeRequest::decode(ByteView(data, size));
    return 0;
}
