#pragma once
// The closed set of icon-font glyphs the application names. Each case carries its code point in the Codicons
// font (family "codicon"); the case names double as the icon names that looks store, so a stored name keeps naming
// the same glyph. Plain constants: usable from any thread.

#include <QIcon>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "UI/Icons/CodiconList.inc"

namespace drovane {

enum class Codicon : uint32_t {
#define DROVANE_CODICON_CASE(name, codePoint) name = codePoint,
    DROVANE_CODICONS(DROVANE_CODICON_CASE)
#undef DROVANE_CODICON_CASE
};

namespace Codicons {

// The font family the glyphs are drawn in.
inline constexpr const char* family = "codicon";

// All 89 cases in declaration order (account first, warning last).
const std::array<Codicon, 89>& allCases();

// The case carrying a code point; absent for every other value, including unused points inside the font's range.
std::optional<Codicon> fromRawValue(uint32_t codePoint);

// The case whose name equals `name` exactly; absent otherwise.
std::optional<Codicon> fromName(std::string_view name);

inline uint32_t rawValue(Codicon icon) { return static_cast<uint32_t>(icon); }

// The case name ("account", "arrowDown", ...).
std::string_view name(Codicon icon);

// The glyph as a one-character string whose only scalar is the code point.
QString character(Codicon icon);

// A size x size image of the glyph for places that need an icon (tray item, tab icons): black on transparent and
// marked as a mask so the platform tints it like a symbol. Drawn in the system font when "codicon" is missing.
QIcon image(Codicon icon, int size);

}  // namespace Codicons
}  // namespace drovane

template <>
struct std::hash<drovane::Codicon> {
    size_t operator()(drovane::Codicon icon) const noexcept { return std::hash<uint32_t>()(drovane::Codicons::rawValue(icon)); }
};
