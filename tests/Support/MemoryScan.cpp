#include "MemoryScan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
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

constexpr size_t windowSize = 1 << 20;
constexpr size_t needleRoom = 1 << 12;

// Reads every searchable region through /proc/self/mem into `window` (whose own mapping is left out) one window
// at a time and hands each to `look`, which gives the offsets in it of what it found; consecutive windows overlap
// by `span` less one bytes, so that nothing `span` bytes long is missed at their seams. The places found.
std::vector<std::string> searchWindows(char* window, size_t span,
                                       const std::function<std::vector<size_t>(std::string_view seen)>& look) {
    std::vector<std::string> places;
    const int memory = openOwnMemory();
    if (memory < 0) return {"(cannot open /proc/self/mem)"};
    const auto windowStart = reinterpret_cast<uintptr_t>(window);
    for (const Region& region : searchableRegions()) {
        if (region.start <= windowStart && windowStart < region.end) continue;
        for (uintptr_t at = region.start; at < region.end; at += windowSize - span + 1) {
            const size_t length = std::min<uintptr_t>(windowSize, region.end - at);
            const ssize_t got = ::pread(memory, window, length, static_cast<off_t>(at));
            if (got <= 0) break;
            for (size_t found : look(std::string_view(window, static_cast<size_t>(got))))
                places.push_back(region.name + " + " + std::to_string(at + found - region.start));
            if (static_cast<size_t>(got) < length || at + length >= region.end) break;
        }
    }
    ::close(memory);
    return places;
}

// A window, with room after it for a needle in its searched form, in a mapping of their own; null when none.
char* mapWindow() {
    void* mapped = ::mmap(nullptr, windowSize + needleRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
}

void unmapWindow(char* window) { ::munmap(window, windowSize + needleRoom); }

}  // namespace

const char* nameOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::utf8:
            return "UTF-8";
        case Encoding::utf16:
            return "UTF-16";
        case Encoding::utf32:
            break;
    }
    return "UTF-32";
}

std::vector<std::string> findInMemory(std::string_view ascii, Encoding encoding) {
    if (ascii.empty()) return {};
    const size_t width = encoding == Encoding::utf32 ? 4 : encoding == Encoding::utf16 ? 2 : 1;
    if (ascii.size() * width > needleRoom) return {"(needle too long)"};
    char* window = mapWindow();
    if (!window) return {"(cannot map a window)"};
    // The needle in its searched form lies beside the window, outside the memory searched.
    char* needleBytes = window + windowSize;
    // Little-endian, as this machine keeps wider characters: the ASCII byte first, then zeros.
    for (size_t i = 0; i < ascii.size(); ++i) {
        needleBytes[i * width] = ascii[i];
        for (size_t zero = 1; zero < width; ++zero) needleBytes[i * width + zero] = '\0';
    }
    const std::string_view needle(needleBytes, ascii.size() * width);
    std::vector<std::string> places = searchWindows(window, needle.size(), [&](std::string_view seen) {
        std::vector<size_t> found;
        for (size_t at = seen.find(needle); at != std::string_view::npos; at = seen.find(needle, at + 1))
            found.push_back(at);
        return found;
    });
    unmapWindow(window);
    return places;
}

std::vector<std::string> findSpacedInMemory(std::string_view ascii, size_t stride) {
    if (ascii.empty() || stride < 2) return {};
    char* window = mapWindow();
    if (!window) return {"(cannot map a window)"};
    const size_t span = (ascii.size() - 1) * stride + 2;
    const char first[2] = {ascii[0], '\0'};
    std::vector<std::string> places = searchWindows(window, span, [&](std::string_view seen) {
        std::vector<size_t> found;
        const std::string_view start(first, 2);
        for (size_t at = seen.find(start); at != std::string_view::npos && at + span <= seen.size();
             at = seen.find(start, at + 1)) {
            size_t i = 1;
            while (i < ascii.size() && seen[at + i * stride] == ascii[i] && seen[at + i * stride + 1] == '\0') ++i;
            if (i == ascii.size()) found.push_back(at);
        }
        return found;
    });
    unmapWindow(window);
    return places;
}

std::string_view tailOf(std::string_view text, size_t length) {
    return text.substr(text.size() - std::min(length, text.size()));
}

}  // namespace drovane::test
