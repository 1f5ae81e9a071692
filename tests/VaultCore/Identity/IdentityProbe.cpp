// Prints the device identifier and the paths this process sees, one per line.
#include <cstdio>
#include <exception>

#include "AppIdentity.h"
#include "Store/DeviceID.h"

int main() {
    using namespace drovane;
    try {
        std::printf("%s\n", DeviceID::current().uuidString().c_str());
        std::printf("%s\n", AppIdentity::supportDirectory().c_str());
        std::printf("%s\n", AppIdentity::bridgeSocketURL().c_str());
        std::printf("%s\n", AppIdentity::configDirectory().c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
