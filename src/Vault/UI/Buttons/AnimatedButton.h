#pragma once
// The behaviour the application's buttons share: hover only counts while enabled and animates ease-out over
// 0.12 s, press animates over 0.08 s, and the pointing hand shows while enabled. Buttons take keyboard focus by Tab
// but not by a click (so clicking one leaves focus where it was); a focused button acts on Space and Return and
// shows a focus ring. Subclasses paint with hoverLevel() and pressLevel() and finish with paintFocusRing().

#include <QAbstractButton>
#include <QPainterPath>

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

    static constexpr double focusRingWidth = 2;
    // The ring itself, for other controls that show where the keyboard is (the rows of a focused list).
    static void drawFocusRing(QPainter& painter, const QPainterPath& outline);

  protected:
    // While the button has keyboard focus: a ring of the accent colour along the inside of `outline` (the button's
    // shape), with a thin line of the window colour inside it so it shows on an accent fill too.
    void paintFocusRing(QPainter& painter, const QPainterPath& outline) const;

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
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
