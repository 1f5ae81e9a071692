// The update server's answer, judged against a current version and for test servers too.

#include "Update/UpdateFeed.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AppVersion current = *AppVersion::parse("1.0.0");
    UpdateFeed::parse(ByteView(data, size), current, false);
    UpdateFeed::parse(ByteView(data, size), current, true);
    return 0;
}
