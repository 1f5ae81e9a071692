#pragma once
// A Boolean owned by a caller and shared by the controls bound to it (for example one "revealed" flag for every
// password field of a form). Main thread only.

#include <QObject>

namespace drovane {

class FlagBinding : public QObject {
    Q_OBJECT
public:
    explicit FlagBinding(bool value = false, QObject* parent = nullptr) : QObject(parent), value_(value) {}

    bool value() const { return value_; }
    void setValue(bool value) {
        if (value == value_) return;
        value_ = value;
        emit changed(value);
    }

signals:
    void changed(bool value);

private:
    bool value_;
};

}  // namespace drovane
