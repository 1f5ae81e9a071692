#pragma once
// How many columns the Overview page's two grids use at a measured page width. The content is at most 1,180 points
// wide and padded 24 on each side, so the width that counts is c = min(width, 1180) - 48; every threshold is
// "at least" (exactly c = 820 already gives four summary columns). Pure functions.

namespace drovane::OverviewColumns {

inline constexpr double maxContentWidth = 1180;
inline constexpr double padding = 24;
// The width assumed before the first measurement (four summary and three type columns).
inline constexpr double initialWidth = 900;

// min(width, 1180) - 48.
double usableWidth(double width);
// 1 below c = 300, 2 from 300, 4 from 820.
int summaryColumns(double width);
// 2 below c = 500, 3 from 500, 6 from 1020.
int typeColumns(double width);

}  // namespace drovane::OverviewColumns
