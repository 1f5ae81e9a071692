// The menu entries' looks as the preferences file keeps them (the JSON text under "menuLooks"), as another program
// or a damaged disk may leave them. Looks that decode must encode and decode again to the same looks.

#include <cstdlib>
#include <string>

#include "Main/MenuLookStore.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto looks = MenuLookStore::decode(std::string(reinterpret_cast<const char*>(data), size));
    if (!looks) return 0;
    if (MenuLookStore::decode(MenuLookStore::encode(*looks)) != looks) std::abort();
    return 0;
}
