// Addresses as items store them, pages report them and links carry them: the one parser, its query and
// percent-decoding helpers, and the hosts an item's addresses give.

#include <string_view>

#include "Model/ItemOverview.h"
#include "URL.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto url = URL::parse(text)) {
        url->queryItems();
        url->queryValue("secret");
    }
    splitQuery(text);
    percentDecode(text);
    strictPercentDecodeUTF8(text);
    percentEncode(text, "/");
    ItemOverview item(UUID(), ItemType::login, "t", std::nullopt, {std::string(text)}, {}, {}, std::nullopt, false, 0,
                      0);
    item.hosts();
    return 0;
}
