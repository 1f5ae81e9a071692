/*
 * Builds a file's identity from lstat, turning both timestamps into signed nanosecond counts, and
 * judges whether those times are old enough to trust.
 */
#include "Store/FileIdentity.h"

#include <ctime>

namespace drovane {

namespace {

int64_t nanoseconds(const struct timespec& time) {
    // Seconds times a billion plus the nanosecond part: tv_sec 5 with tv_nsec 250 gives
    // 5'000'000'250.
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<int64_t>(time.tv_nsec);
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return of(status);
}

FileIdentity FileIdentity::of(const struct stat& status) {
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                        static_cast<uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                        nanoseconds(status.st_ctim)};
}

bool FileIdentity::settled() const {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // With settleTime at 2 s, a file changed 1.5 s ago fails; both times must lie before now minus
    // 2 s.
    int64_t latest = nanoseconds(now) - std::chrono::nanoseconds(settleTime).count();
    return modifiedNs < latest && changedNs < latest;
}

}  // namespace drovane
