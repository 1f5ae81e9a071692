/*
 * Holds the type names a drop offers and its X11Drop, which one caller can take; retrieving data
 * returns an empty QVariant.
 */
#include "Platform/DroppedData.h"

#include <algorithm>
#include <utility>

namespace drovane {

DroppedData::DroppedData(QStringList formats, X11Drop drop) : formats_(std::move(formats)), drop_(std::move(drop)) {}

QStringList DroppedData::formats() const { return formats_; }

bool DroppedData::hasFormat(const QString& type) const {
    // Qt asks for this type when it checks for an image, so any image/ type, such as image/png,
    // answers yes.
    if (type == QLatin1String("application/x-qt-image"))
        return std::any_of(formats_.begin(), formats_.end(),
                           [](const QString& format) { return format.startsWith(QLatin1String("image/")); });
    return formats_.contains(type);
}

std::optional<X11Drop> DroppedData::take() const { return std::exchange(drop_, std::nullopt); }

QVariant DroppedData::retrieveData(const QString&, QMetaType) const { return {}; }

}  // namespace drovane
