// drovane-place FOLDER: where a drovane installed into FOLDER would run from, by the rule the program applies at
// every start (Shell/InstallLocation): "kept", "temporary" (the temporary, cache or downloads folder) or "removable"
// (a removable or read-only disk). From the last two the program warns and puts itself into no menu, so
// scripts/install asks this before it builds. Built from the rule alone, in a few steps; not installed.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Shell/InstallLocation.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using drovane::InstallLocation::Place;
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: drovane-place FOLDER\n");
        return 2;
    }
    // As the program sees itself there: /proc/self/exe, symbolic links resolved.
    std::error_code error;
    const fs::path executable = fs::weakly_canonical(fs::absolute(fs::path(argv[1]) / "bin" / "drovane"), error);
    if (error) {
        std::fprintf(stderr, "drovane-place: %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    switch (drovane::InstallLocation::placeOf(executable, drovane::InstallLocation::ofThisComputer())) {
        case Place::kept:
            std::puts("kept");
            break;
        case Place::temporary:
            std::puts("temporary");
            break;
        case Place::removableDisk:
            std::puts("removable");
            break;
    }
    return 0;
}
