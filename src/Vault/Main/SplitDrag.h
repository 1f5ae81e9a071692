#pragma once
// The list split handle's drag: turns the pointer's travel since the press into a list width within the range the
// layout allows. Every step is measured from the width read at the drag's first step and the whole travel, so
// after pushing past a bound the width moves again as soon as the pointer comes back to where the bound was met.
// A press whose pointer has not yet travelled 1 point is no drag and changes nothing.

#include <optional>

namespace drovane {

class SplitDrag {
  public:
    static constexpr double minimumDistance = 1;

    struct Range {
        double lower;
        double upper;
    };

    // The pointer moved (dx, dy) since the press. `currentWidth` is the width shown now (read only at the first
    // step). Returns the width to write, or none while the drag has not started.
    std::optional<double> move(double dx, double dy, double currentWidth, Range range);
    // The button was released: the next press starts a new drag.
    void end() { startWidth_.reset(); }

    bool dragging() const { return startWidth_.has_value(); }
    const std::optional<double>& startWidth() const { return startWidth_; }

  private:
    std::optional<double> startWidth_;
};

}  // namespace drovane
