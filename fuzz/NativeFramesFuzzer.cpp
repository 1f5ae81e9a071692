// What a browser writes to drovane-host: frames cut at any point, each payload checked and stamped as the host
// does before it goes to the application.

#include <algorithm>

#include "Browser/NativeMessageFraming.h"
#include "HostRequest.h"
#include "VaultError.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NativeMessageFraming::Decoder decoder;
    // The input arrives in pieces whose lengths its own bytes choose, as reads of a pipe would deliver it.
    size_t offset = 0;
    while (offset < size) {
        size_t piece = std::min<size_t>(size - offset, 1 + data[offset] % 64);
        decoder.append(ByteView(data + offset, piece));
        offset += piece;
        try {
            while (auto payload = decoder.next()) HostRequest::stamp(*payload, "chrome-extension://fuzz/");
        } catch (const VaultError&) {
            return 0;  // a frame announcing too much: the host gives up the stream
        }
    }
    return 0;
}
