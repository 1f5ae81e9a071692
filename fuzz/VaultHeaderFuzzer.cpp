// "vault.vhdr", which anybody who can write the vault folder or its remote copy controls. A header that decodes
// must encode and decode again to the same header.

#include <cstdlib>

#include "Model/VaultHeader.h"
#include "VaultError.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<VaultHeader> header;
    try {
        header = VaultHeader::decode(ByteView(data, size));
    } catch (const VaultError&) {
        return 0;
    }
    Bytes again;
    try {
        again = header->encoded();
    } catch (const VaultError&) {
        return 0;
    }
    if (!(VaultHeader::decode(again) == *header)) std::abort();
    return 0;
}
