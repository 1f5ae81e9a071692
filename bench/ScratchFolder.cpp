/*
 * Makes a unique folder under $TMPDIR, or /tmp when that is unset or empty, through mkdtemp's
 * XXXXXX pattern, and throws if it cannot. The destructor deletes the whole tree and ignores any
 * error.
 */
#include "ScratchFolder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace drovane::bench {

ScratchFolder::ScratchFolder(const char* label) {
    const char* base = ::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/drovane-bench-" + label + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace drovane::bench
