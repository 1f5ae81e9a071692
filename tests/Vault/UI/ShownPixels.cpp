/*
 * Grabs a widget's window and crops it to the widget, so what the window draws there is what a
 * test sees, and finds the colour that most pixels of an area share.
 */
#include "ShownPixels.h"

#include <QApplication>
#include <QMap>
#include <QWidget>

namespace drovane::test {

QImage shown(const QWidget* widget) {
    // Pending paints are drawn first, so the grab is not stale.
    QApplication::processEvents();
    const QImage window = widget->window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return window.copy(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
}

QColor commonest(const QImage& picture, const QRect& area) {
    QMap<QRgb, int> counts;
    // Clipping keeps pixel() inside the picture; an area wholly outside counts nothing and yields
    // 0.
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    int seen = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > seen) {
            most = it.key();
            seen = it.value();
        }
    return QColor::fromRgb(most);
}

}  // namespace drovane::test
