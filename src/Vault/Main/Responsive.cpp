#include "Main/Responsive.h"

#include <cmath>

namespace drovane {

// std::fmin and std::fmax return the other operand when one is not a number, as the layout's rule asks.

Responsive Responsive::of(const MainWindowState& state) {
    return {state.windowWidth(), state.menuExpanded(), state.listWidth()};
}

double Responsive::largestListWidth() const {
    const double room = width - railWidth - menuWidth() - minimumDetailWidth - fixedDeduction;
    return std::fmax(std::fmin(room, maximumListWidth), minimumListWidth);
}

double Responsive::listWidth() const {
    return std::fmin(std::fmax(preferredList, minimumListWidth), largestListWidth());
}

}  // namespace drovane
