/*
 * A fixed-size widget that ignores the mouse, draws one icon and plays its motion when its
 * IconPulse changes. play stamps a start time from the clock and runs a frame timer; frame stops
 * the timer once the elapsed time reaches the duration, after which elapsed is empty and the icon
 * rests. Brand glyphs are drawn by DrovaneGlyphs from a progress fraction. Other icons are posed
 * by IconMotion (offset, rotation, scale, opacity) and drawn from the icon font.
 */
#include "UI/MotionTile/MotionGlyph.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

#include "Motion/IconMotion.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/DrovaneGlyphs/DrovaneGlyph.h"
#include "UI/Icons/IconFont.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/SteadyClock.h"

namespace drovane {

MotionGlyph::MotionGlyph(const QString& iconName, double size, IconPulse* pulse, QWidget* parent)
    : QWidget(parent), iconName_(iconName), size_(size), clock_(SteadyClock::seconds) {
    // A size of 20.5 gives a 21 by 21 widget.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frames_ = new QTimer(this);
    frames_->setTimerType(Qt::PreciseTimer);
    // A 16 ms interval gives about 60 frames a second, and the precise timer type keeps ticks
    // close to it.
    frames_->setInterval(16);
    connect(frames_, &QTimer::timeout, this, &MotionGlyph::frame);
    setPulse(pulse);
}

void MotionGlyph::setPulse(IconPulse* pulse) {
    // Only the old pulse's connections to this widget are dropped, so a glyph never follows two
    // pulses at once.
    if (pulse_) disconnect(pulse_, nullptr, this, nullptr);
    pulse_ = pulse;
    if (pulse_) connect(pulse_, &IconPulse::changed, this, &MotionGlyph::play);
}

// An empty clock falls back to the steady clock, so clock_ is never empty.
void MotionGlyph::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(SteadyClock::seconds); }

void MotionGlyph::setColor(std::optional<LiveColor> color) {
    color_ = std::move(color);
    update();
}

void MotionGlyph::setIconName(const QString& iconName, double size) {
    iconName_ = iconName;
    size_ = size;
    update();
}

bool MotionGlyph::isBrand() const { return CategoryStyle::brandGlyph(iconName_).has_value(); }

double MotionGlyph::duration() const { return isBrand() ? DrovaneGlyphs::duration : IconMotion::duration; }

std::optional<double> MotionGlyph::elapsed() const {
    if (!start_) return std::nullopt;
    return clock_() - *start_;
}

double MotionGlyph::brandProgress() const {
    const auto seconds = elapsed();
    // Half the duration elapsed gives 0.5, anything past the end stays at 1, and not playing gives
    // 0.
    return seconds ? std::min(*seconds / DrovaneGlyphs::duration, 1.0) : 0;
}

IconPose MotionGlyph::pose() const {
    const auto seconds = elapsed();
    if (!seconds) return IconPose::rest;
    const QByteArray name = iconName_.toUtf8();
    // The pose takes elapsed time as a fraction of IconMotion's own duration.
    return IconMotion::forIcon(std::string_view(name.constData(), size_t(name.size())))
        .pose(*seconds / IconMotion::duration);
}

void MotionGlyph::play() {
    // Only the pulse plays a glyph; it asks for reduced motion once for all the glyphs it reaches.
    if (pulse_->motionReduced()) return;
    // A play that is still running starts again from its beginning.
    start_ = clock_();
    frames_->start();
    update();
}

void MotionGlyph::frame() {
    // The last tick clears start_ and still repaints, so the final frame shows the resting pose.
    if (const auto seconds = elapsed(); seconds && *seconds >= duration()) {
        start_.reset();
        frames_->stop();
    }
    update();
}

void MotionGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor colour = (color_ ? (*color_)() : palette().color(foregroundRole()));
    // The glyph's square, centred in the widget (a tile makes the glyph widget as large as itself).
    const QRectF square(QRectF(rect()).center() - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_));
    painter.translate(square.topLeft());
    if (const auto brand = CategoryStyle::brandGlyph(iconName_)) {
        DrovaneGlyphs::draw(painter, *brand, size_, brandProgress(), colour);
        return;
    }
    const IconPose p = pose();
    if (std::abs(p.sx) < 1e-9 || std::abs(p.sy) < 1e-9) return;  // flattened to nothing
    const QPointF centre(size_ / 2, size_ / 2);
    // Offset last in the design's order; applied first here because Qt composes transforms the other way round.
    painter.translate(p.dx * size_ / 18, p.dy * size_ / 18);
    // Rotation and scale happen about the centre of the glyph's square, not its corner.
    painter.translate(centre);
    painter.rotate(p.rotation);
    painter.scale(p.sx, p.sy);
    painter.translate(-centre);
    painter.setOpacity(p.opacity);
    IconFont::draw(painter, CategoryStyle::icon(iconName_), QRectF(0, 0, size_, size_), size_, colour);
}

}  // namespace drovane
