#pragma once
// Tiles in adaptive columns: as many columns of at least `minimumColumn` as the width holds, each widened up to
// `maximumColumn`, `spacing` apart in both directions, filled row by row from the leading edge; each row as high as
// its tallest tile, tiles top-aligned. The grid's height follows its width.

#include <QWidget>
#include <vector>

namespace drovane {

class TileGrid : public QWidget {
    Q_OBJECT
  public:
    TileGrid(int minimumColumn, int maximumColumn, int spacing, QWidget* parent = nullptr);

    // Takes the tile as a child, after those added before.
    void addTile(QWidget* tile);
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    // How many columns and how wide each, for a grid `width` wide (at least one column).
    int columnCount(int width) const;
    int columnWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Places the tiles for `width` (when `place`) and returns the height they take.
    int arrange(int width, bool place) const;

    int minimumColumn_;
    int maximumColumn_;
    int spacing_;
    std::vector<QWidget*> tiles_;
};

}  // namespace drovane
