#pragma once
// Auto-type's view of other applications through AT-SPI, the desktop's accessibility interface: an application is
// found among those registered on the accessibility bus by its process id, and its focused element by the FOCUSED
// state, searched from its active windows down through the showing elements.
//
// The bus is looked for only where the user's session keeps one (AT_SPI_BUS_ADDRESS, or a session bus, through which
// at-spi2-core's launcher hands out the accessibility bus); without either there is no accessibility interface and
// nothing is started. libatspi is process-wide and not thread-safe: its connection is taken off the Qt event loop
// (it turns only inside the blocking calls made here), and every call here, the elements' included, holds one lock.
// A call to an application that does not answer gives up after a few seconds, as if the element were not there.

#include "AutoType/AccessibleFocus.h"

namespace drovane {

class DesktopAccessibility : public AccessibleFocus {
  public:
    // The one instance; libatspi keeps one connection per process.
    static DesktopAccessibility& shared();

    bool exposes(int64_t processID) override;
    std::unique_ptr<AccessibleElement> focusedElement(int64_t processID) override;

  private:
    DesktopAccessibility() = default;
};

}  // namespace drovane
