#pragma once
// The global hot key: the one key combination that calls the quick-access panel from any application. It holds
// the shortcut (read from the settings at creation; absent or unreadable gives Shortcut::defaultShortcut(), and
// nothing is written back), whether it is switched on, and whether the shortcut could not be claimed. Nothing is
// claimed until setEnabled(true).
//
//   state        enabled  registered  conflict   reached by
//   off          false    false       false      creation; setEnabled(false)
//   armed        true     true        false      setEnabled(true), resume() or set() succeeded
//   conflicting  true     false       true       setEnabled(true) or resume() could not claim; set() failed and the
//                                                old shortcut could not be claimed again either
//   suspended    true     false       unchanged  unregister() (the recorder); left by resume() or set()
//
// Where the desktop offers no global hot key (a Wayland session without X11), nothing is ever registered, conflict
// stays false and unavailableReason() says why. Main thread only.

#include <QObject>
#include <QString>
#include <functional>

#include "QuickAccess/HotKeyRegistration.h"
#include "QuickAccess/Shortcut.h"

namespace drovane {

class AppSettings;

class HotKey : public QObject {
    Q_OBJECT
  public:
    HotKey(AppSettings& settings, HotKeyRegistration& registration, QObject* parent = nullptr);
    ~HotKey() override;

    // The program's hot key over the X server and the standard settings, made on first use (after the QApplication)
    // and kept for the life of the process. Defined beside the X11 grab (Platform/X11HotKeyGrab.cpp), which this
    // library cannot name.
    static HotKey& shared();

    // Runs on the main thread at each press while armed; empty until the application sets it (a press then does
    // nothing).
    std::function<void()> onPress;

    const Shortcut& shortcut() const { return shortcut_; }
    bool conflict() const { return conflict_; }
    bool enabled() const { return enabled_; }
    bool isRegistered() const { return registered_; }
    QString unavailableReason() const { return registration_.unavailableReason(); }
    bool isAvailable() const { return unavailableReason().isEmpty(); }

    // Switches the hot key on (claims the shortcut; conflict tells whether that failed) or off (releases it and
    // clears conflict).
    void setEnabled(bool on);

    // Claims `shortcut` in place of the current one. On success it becomes the shortcut, conflict is cleared and it
    // is stored under "hotKeyShortcut"; returns true. When it cannot be claimed, the shortcut and the stored value
    // stay, and if the hot key is on the old shortcut is claimed again (conflict tells whether that worked); returns
    // false. While the hot key is off the new combination is claimed only to check that it is free, then released.
    // Throws VaultError::io when the new shortcut cannot be stored: it is then in use until the program ends.
    bool set(const Shortcut& shortcut);

    // Claims the shortcut again after unregister(), when the hot key is on (conflict tells whether that worked);
    // otherwise nothing.
    void resume();

    // Releases the claim, if any, leaving enabled and conflict as they are (the recorder does this while it
    // records, so that the combination reaches it).
    void unregister();

  signals:
    void shortcutChanged();
    void conflictChanged();
    void enabledChanged();

  private:
    bool registerShortcut(const Shortcut& shortcut);
    void setConflict(bool conflict);
    void pressed();

    AppSettings& settings_;
    HotKeyRegistration& registration_;
    Shortcut shortcut_;
    bool conflict_ = false;
    bool enabled_ = false;
    bool registered_ = false;
};

}  // namespace drovane
