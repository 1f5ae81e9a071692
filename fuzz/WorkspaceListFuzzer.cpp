// The workspace list as the preferences file keeps it (the JSON text under "workspaces"), as another program or a
// damaged disk may leave it. A list that decodes must encode and decode again to the same list.

#include <cstdlib>
#include <string_view>

#include "Session/Workspace.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto list = Workspace::decodeList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list) return 0;
    const auto encoded = Workspace::encodeList(*list);
    if (!encoded || Workspace::decodeList(*encoded) != list) std::abort();
    return 0;
}
