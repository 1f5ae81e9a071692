#pragma once
// The counter a container changes to replay the animated icons below it (the sidebar owns one and bumps it).
// Setting the value it already has changes nothing. Main thread only.

#include <QObject>
#include <optional>

namespace drovane {

class IconPulse : public QObject {
    Q_OBJECT
  public:
    explicit IconPulse(int value = 0, QObject* parent = nullptr) : QObject(parent), value_(value) {}

    int value() const { return value_; }
    void setValue(int value) {
        if (value == value_) return;
        value_ = value;
        motionReduced_.reset();
        emit changed(value);
    }
    void bump() { setValue(value_ + 1); }

    // Whether the desktop asks for reduced motion (ReducedMotion::isEnabled), asked once per change however many
    // icons the change reaches.
    bool motionReduced() const;

  signals:
    void changed(int value);

  private:
    int value_;
    mutable std::optional<bool> motionReduced_;
};

}  // namespace drovane
