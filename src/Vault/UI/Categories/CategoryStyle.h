#pragma once
// The vocabulary of looks: the eight palette colours, the 36 icon-font glyphs offered for categories, the lookups
// from stored names (exact, case-sensitive; unknown names fall back to folder and blue, and are never rewritten)
// and the icon names the look editors offer. An icon name is "drovane." plus a brand glyph's raw value, or a
// Codicon case name. Tables are built once; everything is pure.

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "UI/DrovaneGlyphs/DrovaneGlyph.h"
#include "UI/Icons/Codicon.h"

namespace drovane::CategoryStyle {

struct PaletteColor {
    QString name;
    QColor color;
};

inline constexpr const char* brandPrefix = "drovane.";

const std::array<PaletteColor, 8>& palette();
// The palette's names in order.
QStringList paletteNames();
const std::array<Codicon, 36>& icons();

// The category glyph named `name`, folder when none is.
Codicon icon(const QString& name);
// The palette colour named `name`, blue when none is.
QColor color(const QString& name);
// The 13 brand names in glyph order, then the 36 category icon names: 49 names.
QStringList allIconNames();

// The brand glyph an icon name names: "drovane." followed by a raw value; absent for every other name.
std::optional<DrovaneGlyph> brandGlyph(const QString& iconName);

}  // namespace drovane::CategoryStyle
