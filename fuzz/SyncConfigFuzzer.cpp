// A sync method left in the preferences file by an earlier version, which the program moves into the vault: the JSON
// text (mode 0) or, as a hand-edited file may hold it, the JSON value itself (mode 1). A method that decodes must
// encode and decode again to the same method.

#include <cstdlib>
#include <optional>
#include <string_view>

#include "FuzzSupport.h"
#include "Model/JSONCoding.h"
#include "Sync/RemoteConfig.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [mode, rest] = fuzz::split(data, size);
    std::optional<RemoteConfig> config;
    try {
        if (mode % 2 == 0)
            config = RemoteConfig::decode(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
        else
            config = RemoteConfig::fromJSON(JSONCoding::decode(rest));
    } catch (const JSONCoding::Error&) {
        return 0;
    }
    if (!(RemoteConfig::decode(config->encoded()) == *config)) std::abort();
    return 0;
}
