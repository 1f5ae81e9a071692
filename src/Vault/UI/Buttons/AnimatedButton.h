#pragma once
// The behaviour the application's buttons share: hover only counts while enabled and animates ease-out over
// 0.12 s, press animates over 0.08 s, the pointing hand shows while enabled, and buttons never take keyboard
// focus (so clicking one leaves focus where it was). Subclasses paint with hoverLevel() and pressLevel().

#include <QAbstractButton>

namespace drovane {

class LevelAnimation;

class AnimatedButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit AnimatedButton(QWidget* parent = nullptr);

    bool isHovering() const { return hovering_; }
    // 0 = resting, 1 = fully hovered / pressed; between while animating.
    double hoverLevel() const;
    double pressLevel() const;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateHovering(bool pointerInside);

    bool pointerInside_ = false;
    bool hovering_ = false;
    LevelAnimation* hoverAnimation_;
    LevelAnimation* pressAnimation_;
};

}  // namespace drovane
