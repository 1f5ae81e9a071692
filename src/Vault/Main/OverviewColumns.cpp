/*
 * Turns a measured page width into column counts for the Overview grids by thresholds on the
 * usable width.
 */
#include "Main/OverviewColumns.h"

#include <algorithm>

namespace drovane::OverviewColumns {

// Width 2000 gives 1180 - 48 = 1132, which means four summary and six type columns.
double usableWidth(double width) { return std::min(width, maxContentWidth) - 2 * padding; }

int summaryColumns(double width) {
    const double c = usableWidth(width);
    if (c >= 820) return 4;
    if (c >= 300) return 2;
    return 1;
}

int typeColumns(double width) {
    const double c = usableWidth(width);
    if (c >= 1020) return 6;
    if (c >= 500) return 3;
    return 2;
}

}  // namespace drovane::OverviewColumns
