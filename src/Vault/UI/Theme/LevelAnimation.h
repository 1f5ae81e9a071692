#pragma once
// The animated level behind the controls' hover, press and hot looks: a level from 0 to 1 that eases out
// (Theme::easeOut) over a fixed time from wherever it stands towards a new target. Each step stores the level and
// then calls `onStep` (typically a repaint). Owned by `parent`; main thread only.

#include <QVariantAnimation>
#include <functional>

namespace drovane {

class LevelAnimation : public QVariantAnimation {
  public:
    LevelAnimation(QObject* parent, int milliseconds, std::function<void()> onStep);

    double level() const { return level_; }
    // Eases from the current level to `target`, replacing any easing under way.
    void animateTo(double target);

  private:
    double level_ = 0;
};

}  // namespace drovane
