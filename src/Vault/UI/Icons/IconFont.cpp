/*
 * Registers the bundled codicon font once and paints single glyphs at a fixed pixel size. Each
 * glyph is centred by its advance width and line height, not by its ink.
 */
#include "UI/Icons/IconFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace drovane::IconFont {

bool registerFont() {
    // The static initialiser performs the load once, so later calls return that first result even
    // if it failed.
    static const bool registered = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/codicon.ttf"));
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(Codicons::family));
    }();
    return registered;
}

bool available() { return QFontDatabase::families().contains(QLatin1String(Codicons::family)); }

QFont font(double size) {
    QFont result(QString::fromLatin1(Codicons::family));
    // NoFontMerging stops Qt from substituting another font's glyph for a code point this font
    // lacks.
    result.setStyleStrategy(QFont::NoFontMerging);
    result.setHintingPreference(QFont::PreferNoHinting);
    // Rounded to whole pixels and at least 1: a size of 0.3 gives 1, and 15.6 gives 16.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return result;
}

void draw(QPainter& painter, Codicon icon, const QRectF& rect, double size, const QColor& color) {
    drawCentred(painter, font(size), Codicons::character(icon), rect, color);
}

void drawCentred(QPainter& painter, const QFont& font, const QString& text, const QRectF& rect, const QColor& color) {
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const QPointF origin(rect.center().x() - width / 2, rect.center().y() - metrics.height() / 2 + metrics.ascent());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(origin, text);
    painter.restore();
}

}  // namespace drovane::IconFont
