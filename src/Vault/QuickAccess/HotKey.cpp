/*
 * Keeps the hot key's three flags (enabled, registered, conflict) in step with the grab held
 * through HotKeyRegistration. Every public change releases any claim before grabbing again.
 * registerShortcut() records in registered_ whether the last grab held. Conflict is raised only
 * when the desktop offers hot keys at all.
 */
#include "QuickAccess/HotKey.h"

#include "Session/AppSettings.h"

namespace drovane {

HotKey::HotKey(AppSettings& settings, HotKeyRegistration& registration, QObject* parent)
    : QObject(parent), settings_(settings), registration_(registration), shortcut_(Shortcut::stored(settings)) {
    registration_.setPressedHandler([this] { pressed(); });
}

HotKey::~HotKey() {
    unregister();
    // Cleared after the release so that a press reported later cannot reach pressed() on a
    // destroyed object.
    registration_.setPressedHandler(nullptr);
}

void HotKey::setEnabled(bool on) {
    if (enabled_ != on) {
        enabled_ = on;
        emit enabledChanged();
    }
    unregister();
    // When switching off, && skips the grab, so nothing is claimed and conflict is cleared.
    setConflict(on && !registerShortcut(shortcut_) && isAvailable());
}

bool HotKey::set(const Shortcut& shortcut) {
    unregister();
    if (!registerShortcut(shortcut)) {
        // While off, the old shortcut is not claimed again and conflict keeps its value.
        if (enabled_) setConflict(!registerShortcut(shortcut_) && isAvailable());
        return false;
    }
    // Switched off, the combination was claimed only to learn that it is free: an "off" hot key never fires.
    if (!enabled_) unregister();
    if (shortcut_ != shortcut) {
        shortcut_ = shortcut;
        emit shortcutChanged();
    }
    setConflict(false);
    shortcut.store(settings_);
    return true;
}

void HotKey::resume() {
    if (!enabled_) return;
    unregister();
    setConflict(!registerShortcut(shortcut_) && isAvailable());
}

void HotKey::unregister() {
    if (registered_) registration_.ungrab();
    registered_ = false;
}

bool HotKey::registerShortcut(const Shortcut& shortcut) {
    registered_ = registration_.grab(shortcut);
    return registered_;
}

void HotKey::setConflict(bool conflict) {
    if (conflict_ == conflict) return;
    conflict_ = conflict;
    emit conflictChanged();
}

void HotKey::pressed() {
    // A press arriving while suspended or off is dropped, because registered_ is false then.
    if (registered_ && onPress) onPress();
}

}  // namespace drovane
