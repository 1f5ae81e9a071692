#pragma once
// What another program's drag offers where it is dropped on one of this program's windows, as its drag and drop
// messages (XDND) said: the window it drags from, the drop's time, by which its data is asked for, and the types
// of data it offers. Any thread.

#include <cstdint>
#include <vector>

namespace drovane {

struct DropOffer {
    uint32_t source = 0;          // the drag source's window
    uint32_t time = 0;            // the X server's time of the drop
    std::vector<uint32_t> types;  // the atoms naming the types, up to three, when not `listed`
    bool listed = false;          // the source offers more types, listed on its window (XdndTypeList)
};

}  // namespace drovane
