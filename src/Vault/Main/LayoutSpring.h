#pragma once
// The spring the workspace's columns move with when the menu expands or collapses (response 0.25 s, damping
// fraction 0.85): how far along the way from the old widths to the new ones the columns are, `seconds` after the
// change. 0 at the start, a small overshoot past 1, and exactly 1 from settleSeconds on.

namespace drovane::LayoutSpring {

constexpr double response = 0.25;
constexpr double dampingFraction = 0.85;
constexpr double settleSeconds = 0.8;  // by then the spring is within 0.1 % of rest

double progress(double seconds);

}  // namespace drovane::LayoutSpring
