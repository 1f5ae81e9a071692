#pragma once
// The transform of an animated icon at one moment: scale and rotate about its centre, move, fade.

namespace drovane {

struct IconPose {
    double sx = 1;        // horizontal scale factor
    double sy = 1;        // vertical scale factor
    double rotation = 0;  // degrees about the icon's centre
    double dx = 0;        // horizontal offset in eighteenths of the icon size
    double dy = 0;        // vertical offset in eighteenths of the icon size, positive downwards
    double opacity = 1;   // opacity factor

    static const IconPose rest;

    bool operator==(const IconPose&) const = default;
};

inline constexpr IconPose IconPose::rest{};

}  // namespace drovane
