#include "Platform/X11HotKeyGrab.h"

// Qt before Xlib, whose macros (Bool, Status, None) break Qt's headers.
// clang-format off
#include <QGuiApplication>
#include <QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <initializer_list>

#include "Platform/UserDefaults.h"
#include "Platform/X11Connection.h"
#include "QuickAccess/HotKey.h"
#include "Session/AppSettings.h"

namespace drovane {
namespace {

// The modifier bit (Mod1Mask ...) that one of `keysyms` sets on this keyboard; 0 when none does.
unsigned modifierMaskOf(Display* display, std::initializer_list<KeySym> keysyms) {
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
        for (int i = 0; i < map->max_keypermod && !mask; ++i) {
            const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + i];
            if (keycode == 0) continue;
            for (int level = 0; level < 2 && !mask; ++level) {
                const KeySym keysym = XkbKeycodeToKeysym(display, keycode, 0, level);
                for (KeySym wanted : keysyms) {
                    if (keysym == wanted) mask = 1u << modifier;
                }
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// The X modifier mask of a shortcut's modifier bits: Alt is the modifier Alt_L sets (usually Mod1), Meta the one
// Super_L sets (usually Mod4), as the toolkit reads them.
unsigned modifierMask(Display* display, uint32_t modifiers) {
    unsigned mask = 0;
    if (modifiers & Shortcut::ctrl) mask |= ControlMask;
    if (modifiers & Shortcut::shift) mask |= ShiftMask;
    if (modifiers & Shortcut::alt) {
        const unsigned alt = modifierMaskOf(display, {XK_Alt_L, XK_Alt_R});
        mask |= alt ? alt : Mod1Mask;
    }
    if (modifiers & Shortcut::meta) {
        const unsigned super = modifierMaskOf(display, {XK_Super_L, XK_Super_R});
        mask |= super ? super : Mod4Mask;
    }
    return mask;
}

// `mask` with every mix of the keyboard's lock modifiers that it does not already hold.
std::vector<unsigned> withEveryLockMix(Display* display, unsigned mask) {
    std::vector<unsigned> locks;
    for (unsigned lock :
         {unsigned(LockMask), modifierMaskOf(display, {XK_Num_Lock}), modifierMaskOf(display, {XK_Scroll_Lock})}) {
        if (lock && !(lock & mask)) locks.push_back(lock);
    }
    std::vector<unsigned> sets;
    for (unsigned mix = 0; mix < (1u << locks.size()); ++mix) {
        unsigned set = mask;
        for (size_t i = 0; i < locks.size(); ++i) {
            if (mix & (1u << i)) set |= locks[i];
        }
        sets.push_back(set);
    }
    return sets;
}

}  // namespace

HotKey& HotKey::shared() {
    // Never destroyed: the process's end releases the grab, and nothing Qt-owned outlives the application object.
    static auto* settings = new AppSettings(UserDefaults::standard());
    static auto* grab = new X11HotKeyGrab;
    static auto* hotKey = new HotKey(*settings, *grab);
    return *hotKey;
}

X11HotKeyGrab::X11HotKeyGrab(QObject* parent) : QObject(parent) {
    const bool onX11 = qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (onX11) connection_ = X11Connection::open();
    if (!connection_) {
        unavailableReason_ = QStringLiteral(
            "This desktop does not offer a global hot key: it needs an X11 session, and a Wayland session does not "
            "let an application listen for keys pressed in other applications.");
        return;
    }
    // Holding the keys down then sends further presses without releases, so a press is told from a repeat.
    XkbSetDetectableAutoRepeat(connection_->display(), True, nullptr);
    notifier_ = new QSocketNotifier(ConnectionNumber(connection_->display()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11HotKeyGrab::readEvents);
}

X11HotKeyGrab::~X11HotKeyGrab() { ungrab(); }

bool X11HotKeyGrab::grab(const Shortcut& shortcut) {
    ungrab();
    if (!connection_) return false;
    Display* display = connection_->display();
    // A keysym no key produces has keycode 0, which XGrabKey would take as AnyKey: every key.
    const KeyCode keycode = XKeysymToKeycode(display, KeySym(shortcut.keyCode));
    if (keycode == 0) return false;

    Grab wanted{keycode, withEveryLockMix(display, modifierMask(display, shortcut.modifiers))};
    connection_->sync();  // forget errors of earlier requests
    for (unsigned modifiers : wanted.modifierSets)
        XGrabKey(display, keycode, modifiers, Window(connection_->root()), False, GrabModeAsync, GrabModeAsync);
    const bool granted = connection_->sync();
    if (granted) {
        grab_ = wanted;
    } else {
        releaseGrab(wanted);  // the mixes that were granted; ungrabbing one we never held changes nothing
    }
    readEventsLater();
    return granted;
}

void X11HotKeyGrab::ungrab() {
    if (!grab_) return;
    releaseGrab(*grab_);
    grab_.reset();
    readEventsLater();
}

void X11HotKeyGrab::releaseGrab(const Grab& grab) {
    Display* display = connection_->display();
    for (unsigned modifiers : grab.modifierSets)
        XUngrabKey(display, grab.keycode, modifiers, Window(connection_->root()));
    connection_->sync();
    keyDown_ = false;
}

// A sync may have read events into Xlib's queue, where the socket notifier does not see them.
void X11HotKeyGrab::readEventsLater() {
    if (XEventsQueued(connection_->display(), QueuedAlready) > 0)
        QMetaObject::invokeMethod(this, &X11HotKeyGrab::readEvents, Qt::QueuedConnection);
}

namespace {
// Longer than the auto-repeat delay desktops use (660 ms by default), far shorter than a deliberate second press.
constexpr unsigned long repeatWindowMilliseconds = 1000;
}  // namespace

void X11HotKeyGrab::readEvents() {
    Display* display = connection_->display();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Xlib keeps a copy of the keyboard map for XKeysymToKeycode; a change (auto-type's spare keys) renews it.
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        if (!grab_ || event.xkey.keycode != grab_->keycode) continue;
        if (event.type == KeyRelease) {
            keyDown_ = false;
            continue;
        }
        // Repeats follow each other (and the first press) closely. The release can be missed, delivered to a window
        // that took the keyboard while the keys were down (our own panel among them), so a press long after the last
        // one is a new press even without a release between them.
        const unsigned long sinceLast = event.xkey.time - lastPressTime_;  // server time wraps; unsigned keeps it
        lastPressTime_ = event.xkey.time;
        if (!keyDown_ || sinceLast > repeatWindowMilliseconds) {
            keyDown_ = true;
            reportPressed();
        }
    }
}

}  // namespace drovane
