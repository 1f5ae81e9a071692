// Prints, one to a line, what the running program finds of its installation: the install folder and the version its
// bundle.json names ("none" for either when it runs from elsewhere), drovane-host beside it, and share/drovane
// ("none" when absent).
#include <cstdio>

#include "Platform/InstallLayout.h"

int main() {
    using namespace drovane;
    const auto layout = InstallLayout::current();
    const auto bundle = layout ? layout->bundle() : std::nullopt;
    const auto resources = InstallLayout::resourcesDirectory();
    std::printf("%s\n%s\n%s\n%s\n", layout ? layout->folder().c_str() : "none",
                bundle ? bundle->version.c_str() : "none", InstallLayout::hostExecutable().c_str(),
                resources ? resources->c_str() : "none");
    return 0;
}
