#pragma once
// Finds the element that has the keyboard focus in another application through the desktop's accessibility
// interface. The program's is Platform/DesktopAccessibility (AT-SPI); tests may replace it.
// Neither member throws; both block for round trips to the accessibility bus and the application.

#include <cstdint>
#include <memory>

#include "AutoType/AccessibleElement.h"

namespace drovane {

class AccessibleFocus {
  public:
    virtual ~AccessibleFocus() = default;

    // Whether the application whose process is `processID` shows itself through the accessibility interface. False
    // when the desktop has none, and for the many X programs that never join it (xterm, for one).
    virtual bool exposes(int64_t processID) = 0;

    // The element of that application in the focused state; none when it does not expose itself or shows no such
    // element (yet: the application may not have handled its activation).
    virtual std::unique_ptr<AccessibleElement> focusedElement(int64_t processID) = 0;
};

}  // namespace drovane
