/*
 * Lifts the soft open-descriptor limit to the hard one and returns the soft limit then in force,
 * or 0 when it cannot be read at all.
 */
#include "Platform/DescriptorLimit.h"

#include <sys/resource.h>

namespace drovane::DescriptorLimit {

unsigned long raiseToHardLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<unsigned long>(limit.rlim_cur);
}

}  // namespace drovane::DescriptorLimit
