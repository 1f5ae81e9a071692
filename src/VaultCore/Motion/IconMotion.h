#pragma once
// The short animations of the interface's font icons as pure functions of time. The animated icon view takes
// forIcon(name) and evaluates pose(elapsed seconds / duration) on each frame of a play. Nothing here draws or
// schedules anything; every function is pure and may be called from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "Motion/IconPose.h"

namespace drovane {

class IconMotion {
  public:
    enum Value : uint8_t {
        pop,
        spinStar,
        heartbeat,
        rewind,
        sweep,
        drop,
        turnKey,
        stack,
        stretch,
        fold,
        blink,
        openLid,
        hop,
        launch,
        flicker,
        flash,
        float_,  // "float" is a C++ keyword
        spinGlobe,
        tilt,
        nod,
    };

    constexpr IconMotion(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Seconds of one play.
    static constexpr double duration = 0.7;
    // The twenty motions in the order of Value.
    static const std::array<IconMotion, 20> allCases;

    // The motion of an icon of the icon font by its exact (case-sensitive) name; pop for any other name.
    static IconMotion forIcon(std::string_view iconName);

    // The pose at `progress` through a play: 0 is the start, 1 the end; values outside are clamped and NaN counts
    // as 0. Starts at the rest pose and ends at it (the spins end one full turn away, which looks the same).
    IconPose pose(double progress) const;

  private:
    Value value_;
};

inline constexpr std::array<IconMotion, 20> IconMotion::allCases = {
    pop,   spinStar, heartbeat, rewind, sweep,   drop,  turnKey, stack,     stretch, fold,
    blink, openLid,  hop,       launch, flicker, flash, float_,  spinGlobe, tilt,    nod,
};

}  // namespace drovane

template <>
struct std::hash<drovane::IconMotion> {
    size_t operator()(drovane::IconMotion motion) const noexcept {
        return static_cast<size_t>(static_cast<drovane::IconMotion::Value>(motion));
    }
};
