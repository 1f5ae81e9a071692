/*
 * Maps between the enum, its code points and its case names by expanding the same icon list macro,
 * and renders a glyph into a mask icon through IconFont.
 */
#include "UI/Icons/Codicon.h"

#include <QPainter>
#include <QPixmap>

#include "UI/Icons/IconFont.h"

namespace drovane::Codicons {

// Expanding the list macro that builds the enum keeps this array in declaration order.
const std::array<Codicon, 89>& allCases() {
    static const std::array<Codicon, 89> cases = {
#define DROVANE_CODICON_ITEM(name, codePoint) Codicon::name,
        DROVANE_CODICONS(DROVANE_CODICON_ITEM)
#undef DROVANE_CODICON_ITEM
    };
    return cases;
}

// A linear scan over the cases, so any code point not in the list yields nullopt.
std::optional<Codicon> fromRawValue(uint32_t codePoint) {
    for (Codicon icon : allCases()) {
        if (rawValue(icon) == codePoint) return icon;
    }
    return std::nullopt;
}

std::optional<Codicon> fromName(std::string_view wanted) {
    for (Codicon icon : allCases()) {
        if (name(icon) == wanted) return icon;
    }
    return std::nullopt;
}

std::string_view name(Codicon icon) {
    switch (icon) {
#define DROVANE_CODICON_NAME(caseName, codePoint) \
    case Codicon::caseName:                       \
        return #caseName;
        DROVANE_CODICONS(DROVANE_CODICON_NAME)
#undef DROVANE_CODICON_NAME
    }
    // Reached only for a value outside the enum's cases, such as one made by a cast; it returns an
    // empty view.
    return {};
}

QString character(Codicon icon) {
    const char32_t scalar = rawValue(icon);
    // fromUcs4 turns the one 32-bit code point into a single character, using a surrogate pair
    // above U+FFFF.
    return QString::fromUcs4(&scalar, 1);
}

QIcon image(Codicon icon, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool bundled = IconFont::available();
        QFont font = bundled ? IconFont::font(size) : QFont();
        // Without the bundled font, a default QFont at the same pixel size draws the code point.
        if (!bundled) font.setPixelSize(size);
        IconFont::drawCentred(painter, font, character(icon), QRectF(0, 0, size, size), Qt::black);
    }
    QIcon result(pixmap);
    result.setIsMask(true);
    return result;
}

}  // namespace drovane::Codicons
