#include "MemoryScan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace drovane::test {

namespace {

struct Region {
    uintptr_t start;
    uintptr_t end;
    std::string name;
};

std::vector<Region> searchableRegions() {
    std::vector<Region> regions;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, name;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (permissions.size() < 4 || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p') continue;
        if (!(name.empty() || name == "[heap]")) continue;
        const size_t dash = range.find('-');
        regions.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                           std::stoull(range.substr(dash + 1), nullptr, 16), name.empty() ? "anonymous" : name});
    }
    return regions;
}

// The kernel gives the /proc files of a process that is not dumpable (as the program makes itself) to root, so its
// own user cannot open them: the process is dumpable for the moment it opens its memory, which is checked only then.
int openOwnMemory() {
    const bool dumpable = ::prctl(PR_GET_DUMPABLE) == 1;
    if (!dumpable) ::prctl(PR_SET_DUMPABLE, 1);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (!dumpable) ::prctl(PR_SET_DUMPABLE, 0);
    return memory;
}

}  // namespace

std::vector<std::string> findInMemory(std::string_view ascii, Encoding encoding) {
    std::vector<std::string> places;
    if (ascii.empty()) return places;
    const int memory = openOwnMemory();
    if (memory < 0) return {"(cannot open /proc/self/mem)"};
    // The window and the needle in the searched form lie in a mapping of their own, left out by address.
    constexpr size_t windowSize = 1 << 20;
    constexpr size_t needleRoom = 1 << 12;
    const size_t width = encoding == Encoding::utf16 ? 2 : 1;
    if (ascii.size() * width > needleRoom) return {"(needle too long)"};
    void* mapped = ::mmap(nullptr, windowSize + needleRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    auto* window = static_cast<char*>(mapped);
    char* needleBytes = window + windowSize;
    for (size_t i = 0; i < ascii.size(); ++i) {
        needleBytes[i * width] = ascii[i];
        if (width == 2) needleBytes[i * width + 1] = '\0';
    }
    const std::string_view needle(needleBytes, ascii.size() * width);
    const auto windowStart = reinterpret_cast<uintptr_t>(mapped);
    for (const Region& region : searchableRegions()) {
        if (region.start <= windowStart && windowStart < region.end) continue;
        // Consecutive windows overlap by the needle's length less one, so nothing is missed at their seams.
        for (uintptr_t at = region.start; at < region.end; at += windowSize - needle.size() + 1) {
            const size_t length = std::min<uintptr_t>(windowSize, region.end - at);
            const ssize_t got = ::pread(memory, window, length, static_cast<off_t>(at));
            if (got <= 0) break;
            const std::string_view seen(window, static_cast<size_t>(got));
            for (size_t found = seen.find(needle); found != std::string_view::npos;
                 found = seen.find(needle, found + 1))
                places.push_back(region.name + " + " + std::to_string(at + found - region.start));
            if (static_cast<size_t>(got) < length || at + length >= region.end) break;
        }
    }
    ::munmap(mapped, windowSize + needleRoom);
    ::close(memory);
    return places;
}

std::string_view tailOf(std::string_view text, size_t length) {
    return text.substr(text.size() - std::min(length, text.size()));
}

}  // namespace drovane::test
