// The JSON of an item's details, read into guarded memory: what any computer holding the vault key may write.
// Details that decode must encode and decode again to the same details.

#include <cstdlib>

#include "Model/ItemDetails.h"
#include "Model/SecretJSON.h"
#include "VaultError.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JSONCoding::JSON json;
    std::optional<ItemDetails> details;
    try {
        json = SecretJSON::decode(ByteView(data, size));
        details = ItemDetails::fromJSON(json);
    } catch (const JSONCoding::Error&) {
    }
    JSONCoding::wipeStrings(json);
    if (!details) return 0;
    SecureBytes text = SecretJSON::encode(details->toJSON());
    JSONCoding::JSON again = SecretJSON::decode(text.view());
    if (!(ItemDetails::fromJSON(again) == *details)) std::abort();
    JSONCoding::wipeStrings(again);
    return 0;
}
