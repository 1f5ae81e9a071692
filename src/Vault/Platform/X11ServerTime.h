#pragma once
// The X server's clock: the time in milliseconds that it stamps on every event (wrapping after 2^32), read with one
// round trip on a connection of our own. Main thread only.

#include <cstdint>
#include <optional>

namespace drovane::X11ServerTime {

// The server's time now; none when the program does not run on X11.
std::optional<uint32_t> now();

}  // namespace drovane::X11ServerTime
