/*
 * Both calls' results are ignored, so one failing does not stop the other.
 */
#include "Platform/MemoryHardening.h"

#include <malloc.h>
#include <sys/prctl.h>

namespace drovane::MemoryHardening {

void apply() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    ::mallopt(M_PERTURB, perturbByte);
}

}  // namespace drovane::MemoryHardening
