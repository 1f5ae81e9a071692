#pragma once
// The where-used section of the item page: the heading "Where it is used" above a grid of tiles, one per website of
// the item in stored order, then one per linked application. A website tile shows its registrable domain on a blue
// globe and opens its address when that is an http or https one; an application tile shows the application's name
// and icon from its desktop entry (the id and a grey glyph when it has none) and does nothing when clicked.

#include <QWidget>
#include <functional>

#include "Model/ItemOverview.h"

namespace drovane {

class DesktopEntries;
class TileGrid;
class UsedTile;

class UsedInSection : public QWidget {
    Q_OBJECT
  public:
    UsedInSection(const ItemOverview& overview, DesktopEntries& applications,
                  std::function<void(const QString& address)> openAddress, QWidget* parent = nullptr);

    std::vector<UsedTile*> tiles() const;

  private:
    TileGrid* grid_;
};

}  // namespace drovane
