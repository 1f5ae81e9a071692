#pragma once
// Side tips: a small dark label with white text that shows 8 points to the right of a control 0.25 s after the
// pointer comes to rest on it, in place of the ordinary tooltip. One floating window, made on the first tip and
// reused, shows one tip at a time. Within 0.5 s of a tip hiding the next one shows at once. Any click, key press or
// scroll in the application hides the tip while the event still reaches its target. Main thread only.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>

#include "UI/Theme/SoftShadow.h"

class QLabel;
class QRect;
class QTimer;
class QVariantAnimation;
class QWidget;

namespace drovane {

class FloatingCard;

class SideTipController : public QObject {
    Q_OBJECT
  public:
    static constexpr int delayMilliseconds = 250;
    static constexpr double graceSeconds = 0.5;
    static constexpr int fadeMilliseconds = 120;
    static constexpr double gap = 8;
    static constexpr SoftShadow shadow{0.25, 4, {0, 1}};
    using Clock = std::function<double()>;

    static SideTipController& shared();
    SideTipController();
    ~SideTipController() override;

    // The pointer rests on `anchor`: show `text` beside it after the delay (or at once within the grace period).
    void hover(const QString& text, QWidget* anchor);
    // The pointer left the control, or it went away: drop a pending tip and hide the shown one.
    void leave();
    // A context menu (or other popup) opened from a control: drops the tip, shown or pending, and shows none until
    // `popup` hides, so that no tip lies over the menu's entries.
    void holdOffWhile(QWidget* popup);

    // Replaces the clock of the grace period (tests); the default is a steady clock in seconds.
    void setClock(Clock clock);

    bool isPending() const;
    int pendingDelay() const;  // milliseconds of the pending show: 0 or 250
    bool isVisible() const;
    // The floating window, and the tip in it on screen (the window may keep a shadow margin around the tip).
    QWidget* panel() const;
    QRect tipGeometry() const;
    QString shownText() const;

    // The tip's top-left corner for an anchor rectangle on screen: centred on the anchor vertically, `gap` to its
    // right, pulled inside the visible area at the right, top and bottom (not the left).
    static QPointF position(const QRectF& anchor, const QSizeF& size, const std::optional<QRectF>& visible);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show(const QString& text, QWidget* anchor);
    void hide();
    void makePanel();

    FloatingCard* panel_ = nullptr;
    QLabel* label_ = nullptr;
    QTimer* pending_;
    QString pendingText_;
    QPointer<QWidget> pendingAnchor_;
    QPointer<QWidget> heldOffBy_;
    std::optional<double> lastHidden_;
    bool monitoring_ = false;
    Clock clock_;
    QVariantAnimation* fade_ = nullptr;
};

namespace SideTip {

// Gives `widget` a side tip: hovering it asks the shared controller for `text`; leaving or hiding it hides the tip.
// Calling it again replaces the text (and a hint set by setHint).
void attach(QWidget* widget, const QString& text);

// The hint of a control: a side tip when side tips are on for the widget or one of its ancestors (see
// setSideTipsEnabled), else its ordinary tooltip. Decided each time the pointer arrives. Calling it again replaces
// the text (and a side tip set by attach).
void setHint(QWidget* widget, const QString& text);
// Turns side tips on or off for the hints inside `container`.
void setSideTipsEnabled(QWidget* container, bool enabled);
bool sideTipsEnabled(const QWidget* widget);

}  // namespace SideTip
}  // namespace drovane
