// Prints the install folder this program runs from and the version its bundle.json names, or "none".
#include <cstdio>

#include "Platform/InstallLayout.h"

int main() {
    using namespace drovane;
    const auto layout = InstallLayout::current();
    const auto bundle = layout ? layout->bundle() : std::nullopt;
    if (!bundle) {
        std::printf("none\n");
        return 0;
    }
    std::printf("%s\n%s\n", layout->folder().c_str(), bundle->version.c_str());
    return 0;
}
