#pragma once
// The on/off switch of a settings row: a rounded track, the accent colour while on, with a round knob that sits on
// the trailing side while on. Either track stands at 3:1 or more against the card and canvas around it whatever the
// desktop's accent (Theme::accentColor, Theme::markOn), the knob at 3:1 or more against its track, and the focus
// ring goes around the track, clear of it by a gap, so it shows against an "on" track too. A checkable button:
// `toggled` reports each change, by the user or by setChecked.

#include <QAbstractButton>

namespace drovane {

class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr QSize trackSize{32, 18};
    static constexpr int ringRoom = 3;  // around the track: the focus ring and its gap

    // The track's fill while on and while off.
    static QColor onFill();
    static QColor offFill();
    // The knob on the track (as painted over the card): white, or, where white would not stand at 3:1 against the
    // track (an accent lightened to stand out from a dark window), the card's colour, which the track stands out from.
    static QColor knobFill(bool on);

    explicit SettingsSwitch(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return trackSize.grownBy({ringRoom, ringRoom, ringRoom, ringRoom}); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace drovane
