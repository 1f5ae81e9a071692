/*
 * Builds the where-used section from an item's overview. Website entries become tiles titled and
 * addressed by the WhereUsed rules, and linked application ids become tiles named and pictured
 * from their desktop entries. All of them go into one TileGrid, websites first. Only website tiles
 * whose address parsed are connected to the openAddress callback.
 */
#include "UI/ItemDetail/UsedInSection.h"

#include <QFileInfo>
#include <QIcon>
#include <QVBoxLayout>

#include "Platform/DesktopEntries.h"
#include "UI/ItemDetail/TileGrid.h"
#include "UI/ItemDetail/UsedTile.h"
#include "UI/ItemDetail/WhereUsed.h"
#include "UI/Theme/SectionLabel.h"

namespace drovane {

namespace {

QColor websiteColor() { return QColor::fromRgbF(0.2f, 0.47f, 0.96f); }
QColor applicationColor() { return QColor::fromRgbF(0.52f, 0.54f, 0.6f); }

// The application's icon from its desktop entry: a file path or a name in the icon theme.
QPixmap applicationIcon(const std::string& id, DesktopEntries& applications) {
    // An id with no entry, or with an empty icon name, yields a null pixmap, so the tile falls
    // back to the grey extensions glyph.
    std::optional<DesktopEntry> entry = applications.entry(id);
    if (!entry || entry->iconName.empty()) return {};
    const QString name = QString::fromStdString(entry->iconName);
    // An absolute path is loaded as a file; any other name is looked up in the current icon theme.
    const QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    // The pixmap is requested at twice the glyph side, 80 for 40, and the tile's painter scales it
    // smoothly into its 40-point glyph rect.
    return icon.isNull() ? QPixmap() : icon.pixmap(UsedTile::glyphSide * 2);
}

}  // namespace

UsedInSection::UsedInSection(const ItemOverview& overview, DesktopEntries& applications,
                             std::function<void(const QString& address)> openAddress, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SectionLabel(QStringLiteral("Where it is used"), this));
    // Columns are between 104 and 140 wide, 8 apart; 104 is also UsedTile's width hint.
    grid_ = new TileGrid(104, 140, 8, this);
    for (const std::string& entry : overview.urls) {
        std::optional<QString> address = ItemDetailRules::openableAddress(entry);
        auto* tile = new UsedTile(ItemDetailRules::displayHost(entry), QString::fromStdString(entry), address,
                                  {QPixmap(), Codicon::globe, websiteColor()});
        if (address)
            connect(tile, &UsedTile::clicked, this, [openAddress, address = *address] { openAddress(address); });
        grid_->addTile(tile);
    }
    for (const std::string& id : overview.bundleIDs) {
        // Application tiles get no address, so they take no focus and nothing is connected to
        // their clicks.
        grid_->addTile(new UsedTile(
            ItemDetailRules::appName(id, applications), QString::fromStdString(id), std::nullopt,
            {.picture = applicationIcon(id, applications), .icon = Codicon::extensions, .color = applicationColor()}));
    }
    layout->addWidget(grid_);
}

std::vector<UsedTile*> UsedInSection::tiles() const {
    std::vector<UsedTile*> result;
    // The static cast holds because every tile this section adds to the grid is a UsedTile.
    for (QWidget* tile : grid_->tiles()) result.push_back(static_cast<UsedTile*>(tile));
    return result;
}

}  // namespace drovane
