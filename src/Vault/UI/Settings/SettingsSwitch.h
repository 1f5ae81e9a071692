#pragma once
// The on/off switch of a settings row: a rounded track, the accent colour while on, with a round knob that sits on
// the trailing side while on. A checkable button: `toggled` reports each change, by the user or by setChecked.

#include <QAbstractButton>

namespace drovane {

class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr QSize trackSize{32, 18};

    explicit SettingsSwitch(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return trackSize; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace drovane
