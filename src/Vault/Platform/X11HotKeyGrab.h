#pragma once
// The global hot key on X11: a passive grab (XGrabKey) of the shortcut's key with its modifiers on the root window,
// through a connection of our own whose events a socket notifier reads on the main thread. The combination is
// grabbed once for every mix of the lock modifiers the keyboard has (Caps Lock, Num Lock, Scroll Lock), so a lit
// lock does not stop it. When another client holds any of these combinations the server refuses the grab
// (BadAccess): the grab reports failure and keeps none of them.
//
// Available only when the application runs on X11 (Qt's xcb platform): on Wayland, an X server, if any, sees the
// keyboard only while one of its own windows has the focus. Create after the QGuiApplication. Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "QuickAccess/HotKeyRegistration.h"

class QSocketNotifier;

namespace drovane {

class X11Connection;

class X11HotKeyGrab : public QObject, public HotKeyRegistration {
    Q_OBJECT
  public:
    explicit X11HotKeyGrab(QObject* parent = nullptr);
    ~X11HotKeyGrab() override;

    QString unavailableReason() const override { return unavailableReason_; }
    bool grab(const Shortcut& shortcut) override;
    void ungrab() override;

  private:
    struct Grab {
        unsigned keycode = 0;
        std::vector<unsigned> modifierSets;  // the shortcut's modifiers with each mix of the lock modifiers
    };

    void releaseGrab(const Grab& grab);
    void readEventsLater();
    void readEvents();

    std::unique_ptr<X11Connection> connection_;
    QSocketNotifier* notifier_ = nullptr;
    QString unavailableReason_;
    std::optional<Grab> grab_;
    bool keyDown_ = false;  // the grabbed key is held (auto-repeat sends further presses)
    unsigned long lastPressTime_ = 0;  // server time of the last press or repeat of the grabbed key
};

}  // namespace drovane
