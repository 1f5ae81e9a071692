#pragma once
// The look of a menu entry: an icon name ("drovane." plus a brand glyph, or a category icon) and a palette colour
// name. Names outside the vocabulary are kept as they are; the tiles decide how to draw them.

#include <QString>

namespace drovane {

struct MenuLook {
    QString icon;
    QString color;

    bool operator==(const MenuLook&) const = default;
};

}  // namespace drovane
