#pragma once
// A drop from another program that a widget of this program took (X11Drops): what it offers, for the fetch of its
// data off the window's thread, and the answer its drag source waits for (XDND's XdndFinished), sent once: accepted
// by finish(true) once the data is in, refused when it goes unfinished (its fetch called off, or nothing taken). Until
// then the source keeps its data for the drop. Main thread only.

#include <cstdint>

#include "Platform/DropOffer.h"

namespace drovane {

class X11Drop {
  public:
    // Dropped on our window `window`, where the drag was accepted to do `action` (an XdndAction atom).
    X11Drop(DropOffer offer, uint32_t window, uint32_t action);
    // Refuses the drop when it was not finished.
    ~X11Drop();
    X11Drop(X11Drop&& other) noexcept;
    X11Drop& operator=(X11Drop&& other) noexcept;
    X11Drop(const X11Drop&) = delete;
    X11Drop& operator=(const X11Drop&) = delete;

    const DropOffer& offer() const { return offer_; }
    // Tells the source the drop is over: its data taken (the accepted action done) or not. Once; later calls, and
    // the destructor, send nothing more.
    void finish(bool accepted);

  private:
    DropOffer offer_;
    uint32_t window_;
    uint32_t action_;
    bool open_ = true;
};

}  // namespace drovane
