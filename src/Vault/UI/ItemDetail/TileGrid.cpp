/*
 * Lays tiles out in columns derived from the width. columnCount and columnWidth fix the grid, and
 * arrange walks the tiles row by row, either only measuring (for heightForWidth and sizeHint) or
 * also setting geometry (for resizeEvent). The size policy turns on height-for-width, so a parent
 * layout asks heightForWidth for each width it tries.
 */
#include "UI/ItemDetail/TileGrid.h"

#include <algorithm>

namespace drovane {

TileGrid::TileGrid(int minimumColumn, int maximumColumn, int spacing, QWidget* parent)
    : QWidget(parent), minimumColumn_(minimumColumn), maximumColumn_(maximumColumn), spacing_(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::addTile(QWidget* tile) {
    tile->setParent(this);
    tiles_.push_back(tile);
    updateGeometry();
}

// Adding one spacing to the width makes n columns fit exactly when n*min + (n-1)*spacing <= width.
// With min 104 and spacing 8, a width of 330 gives 338/112 = 3 columns. A width under the minimum
// still gives 1.
int TileGrid::columnCount(int width) const { return std::max(1, (width + spacing_) / (minimumColumn_ + spacing_)); }

int TileGrid::columnWidth(int width) const {
    const int columns = columnCount(width);
    // The width left after the gaps is shared out, then capped at the maximum, so a wide grid
    // leaves blank space at the trailing side. For 330 that is (330-16)/3 = 104. The floor of 1
    // keeps a very narrow grid from getting zero or negative widths.
    return std::clamp((width - (columns - 1) * spacing_) / columns, 1, maximumColumn_);
}

int TileGrid::arrange(int width, bool place) const {
    const int columns = columnCount(width);
    const int column = columnWidth(width);
    int top = 0;
    int height = 0;
    // Each pass handles one row of up to `columns` tiles; the last row may be short.
    for (size_t start = 0; start < tiles_.size(); start += size_t(columns)) {
        int rowHeight = 0;
        for (size_t i = start; i < std::min(tiles_.size(), start + size_t(columns)); ++i)
            rowHeight = std::max(rowHeight, tiles_[i]->sizeHint().height());
        for (size_t i = start; i < std::min(tiles_.size(), start + size_t(columns)); ++i) {
            if (place) {
                const int x = int(i - start) * (column + spacing_);
                tiles_[i]->setGeometry(x, top, column, tiles_[i]->sizeHint().height());
            }
        }
        // height ends at the last row's bottom with no trailing spacing; with no tiles it stays 0.
        height = top + rowHeight;
        top = height + spacing_;
    }
    return height;
}

int TileGrid::heightForWidth(int width) const { return arrange(width, false); }

QSize TileGrid::sizeHint() const {
    // The preferred width puts every tile in one row at the maximum column width.
    const int width = int(tiles_.size()) * (maximumColumn_ + spacing_) - spacing_;
    return {std::max(width, minimumColumn_), heightForWidth(std::max(width, minimumColumn_))};
}

QSize TileGrid::minimumSizeHint() const { return {minimumColumn_, 0}; }

void TileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

}  // namespace drovane
