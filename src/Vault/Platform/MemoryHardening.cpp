#include "Platform/MemoryHardening.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace drovane::MemoryHardening {

namespace {

constexpr const char* tunablesName = "GLIBC_TUNABLES";
// Set only for the one start that follows the re-execution, so that it happens once.
constexpr const char* restartedName = "DROVANE_MEMORY_HARDENED";

}  // namespace

const char* tunables() { return "glibc.malloc.tcache_count=0:glibc.malloc.perturb=165"; }
static_assert(perturbByte == 165, "tunables() names the same byte");

void apply(char** argv) {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

    if (const char* restarted = std::getenv(restartedName)) {
        // The second start: the allocator has its tunables. What the person had goes back (the marker holds it
        // after a "=", and is empty when there was none).
        const std::string previous = restarted;
        if (previous.empty())
            ::unsetenv(tunablesName);
        else
            ::setenv(tunablesName, previous.c_str() + 1, 1);
        ::unsetenv(restartedName);
        return;
    }
    const char* found = std::getenv(tunablesName);
    const std::optional<std::string> own = found ? std::optional<std::string>(found) : std::nullopt;
    const std::string combined = own && !own->empty() ? *own + ":" + tunables() : std::string(tunables());
    const std::string marker = own ? "=" + *own : std::string();
    if (::setenv(tunablesName, combined.c_str(), 1) == 0 && ::setenv(restartedName, marker.c_str(), 1) == 0)
        ::execv("/proc/self/exe", argv);
    // Could not start again: the blocks too large for the per-thread cache are still filled.
    if (own)
        ::setenv(tunablesName, own->c_str(), 1);
    else
        ::unsetenv(tunablesName);
    ::unsetenv(restartedName);
    ::mallopt(M_PERTURB, perturbByte);
}

}  // namespace drovane::MemoryHardening
