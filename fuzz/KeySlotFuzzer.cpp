// Key slots as "touchid.slot" holds them and the header lists them. Only the decoding is fuzzed: unwrapping runs
// Argon2id, whose bounds the decoder checks.

#include "Crypto/KeySlot.h"
#include "Model/JSONCoding.h"
#include "VaultError.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        KeySlot slot = KeySlot::fromJSON(JSONCoding::decode(ByteView(data, size)));
        JSONCoding::encode(slot.toJSON());
    } catch (const JSONCoding::Error&) {
    } catch (const VaultError&) {
    }
    return 0;
}
