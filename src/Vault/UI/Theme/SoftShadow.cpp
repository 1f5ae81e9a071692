#include "UI/Theme/SoftShadow.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace drovane {
namespace {

// One pass of a box blur of half-width `half` along the rows (or, with `vertical`, the columns) of an 8-bit alpha
// image, with zero beyond the edges.
void boxBlur(QImage& image, int half, bool vertical) {
    const int lines = vertical ? image.width() : image.height();
    const int length = vertical ? image.height() : image.width();
    const int step = vertical ? int(image.bytesPerLine()) : 1;
    const int window = 2 * half + 1;
    // Zero padding either side, and one more at the end for the last step of the running sum.
    std::vector<uchar> line(size_t(length) + 2 * size_t(half) + 1, 0);
    for (int l = 0; l < lines; ++l) {
        uchar* start = vertical ? image.bits() + l : image.scanLine(l);
        for (int i = 0; i < length; ++i) line[size_t(half + i)] = start[i * step];
        int sum = 0;
        for (int i = 0; i < window; ++i) sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            start[i * step] = uchar((sum + half) / window);
            sum += line[size_t(i + window)] - line[size_t(i)];
        }
    }
}

// The blurred silhouette of `shape`, whose aligned bounds start at (0, 0), in `color`; its top-left corner lies at
// (-reach, -reach) of the shape's coordinates.
QImage blurredSilhouette(const QPainterPath& shape, int half, const QColor& color) {
    const int reach = 3 * half + 1;
    const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-reach, -reach, reach, reach);
    QImage silhouette(bounds.size(), QImage::Format_Alpha8);
    silhouette.fill(0);
    {
        QPainter fill(&silhouette);
        fill.setRenderHint(QPainter::Antialiasing);
        fill.translate(-bounds.topLeft());
        fill.fillPath(shape, Qt::black);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(silhouette, half, false);
        boxBlur(silhouette, half, true);
    }
    QImage shadow(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(color);
    {
        QPainter mask(&shadow);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, silhouette);
    }
    return shadow;
}

// The blur is by far the costliest part of a paint, and the same few shapes (cards at their current sizes) are
// shadowed at every repaint, so their blurred images are kept. Shapes are compared moved to the origin: a card
// that moves by whole points keeps its image. Painting happens on one thread, but a cache per thread costs
// nothing and needs no lock.
class ShadowCache {
  public:
    const QImage& image(const QPainterPath& shape, int half, const QColor& color) {
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->half != half || entry->color != color.rgba() || entry->shape != shape) continue;
            if (entry != entries_.begin()) std::rotate(entries_.begin(), entry, entry + 1);
            return entries_.front().image;
        }
        Entry fresh{shape, half, color.rgba(), blurredSilhouette(shape, half, color)};
        bytes_ += size_t(fresh.image.sizeInBytes());
        entries_.insert(entries_.begin(), std::move(fresh));
        while (entries_.size() > 1 && (entries_.size() > maxEntries || bytes_ > maxBytes)) {
            bytes_ -= size_t(entries_.back().image.sizeInBytes());
            entries_.pop_back();
        }
        return entries_.front().image;
    }

  private:
    struct Entry {
        QPainterPath shape;
        int half;
        QRgb color;
        QImage image;
    };
    static constexpr size_t maxEntries = 12;
    static constexpr size_t maxBytes = size_t(32) << 20;
    std::vector<Entry> entries_;  // most recently used first
    size_t bytes_ = 0;
};

}  // namespace

int SoftShadow::margin() const {
    return int(std::ceil(radius * 1.5 + std::max(std::abs(offset.x()), std::abs(offset.y()))));
}

void SoftShadow::paint(QPainter& painter, const QPainterPath& shape) const {
    if (opacity <= 0 || shape.isEmpty()) return;
    // Three box passes come close to a Gaussian blur; a box of about the radius gives a fade of about the radius
    // either side of the edge, with a faint tail reaching half as far again.
    const int half = std::max(1, int(std::lround(radius / 2)));
    const int reach = 3 * half + 1;
    const QPoint shift = shape.boundingRect().toAlignedRect().topLeft();
    thread_local ShadowCache cache;
    const QImage& shadow = cache.image(shape.translated(-shift), half, color);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(shift - QPoint(reach, reach)) + offset, shadow);
    painter.restore();
}

}  // namespace drovane
