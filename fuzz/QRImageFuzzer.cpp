// Image files chosen, pasted or dropped for a QR import.

#include "Auth/QRCode.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QRCode::decode(ByteView(data, size));
    return 0;
}
