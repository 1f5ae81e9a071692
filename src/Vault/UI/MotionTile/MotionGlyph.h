#pragma once
// The glyph of a look that plays its animation once each time its pulse changes (never when first shown): a brand
// glyph runs its drawing progress over 0.9 s, an icon-font glyph takes the vault core's IconMotion poses over 0.7 s.
// A new pulse restarts a running animation; with reduced motion asked for, pulses are ignored. While idle nothing
// is redrawn; while playing a frame timer redraws about 60 times a second and ends the play once its time is up.

#include <QWidget>
#include <functional>
#include <optional>

#include "Motion/IconPose.h"
#include "UI/Theme/LiveColor.h"

class QTimer;

namespace drovane {

class IconPulse;

class MotionGlyph : public QWidget {
    Q_OBJECT
  public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    MotionGlyph(const QString& iconName, double size, IconPulse* pulse = nullptr, QWidget* parent = nullptr);

    // Follows another pulse (or none); its current value does not play.
    void setPulse(IconPulse* pulse);
    // Replaces the clock (tests); the default is a steady clock.
    void setClock(Clock clock);
    void setColor(std::optional<LiveColor> color);
    // Shows another glyph at another size; a running play goes on with the new glyph.
    void setIconName(const QString& iconName, double size);
    QString iconName() const { return iconName_; }

    bool isBrand() const;
    double duration() const;
    bool isPlaying() const { return start_.has_value(); }
    // Seconds since the play started, absent while idle.
    std::optional<double> elapsed() const;
    // What a frame shows now: the brand glyph's progress, or the icon-font glyph's pose.
    double brandProgress() const;
    IconPose pose() const;

    // One display frame: ends the play once its time is up, then redraws. Called by the frame timer.
    void frame();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void play();

    QString iconName_;
    double size_;
    IconPulse* pulse_ = nullptr;
    Clock clock_;
    std::optional<double> start_;
    std::optional<LiveColor> color_;
    QTimer* frames_;
};

}  // namespace drovane
