/*
 * Keeps a QVariantAnimation's eased value as a double level and runs the given callback after each
 * change.
 */
#include "UI/Theme/LevelAnimation.h"

#include "UI/Theme/Theme.h"

namespace drovane {

LevelAnimation::LevelAnimation(QObject* parent, int milliseconds, std::function<void()> onStep)
    : QVariantAnimation(parent) {
    setDuration(milliseconds);
    setEasingCurve(Theme::easeOut());
    connect(this, &QVariantAnimation::valueChanged, this, [this, onStep = std::move(onStep)](const QVariant& value) {
        level_ = value.toDouble();
        onStep();
    });
}

void LevelAnimation::animateTo(double target) {
    // Stopping first and starting from the stored level lets a reversed fade continue from where
    // it stood instead of jumping.
    stop();
    setStartValue(level_);
    setEndValue(target);
    start();
}

}  // namespace drovane
