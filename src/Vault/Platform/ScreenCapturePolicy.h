#pragma once
// Whether screen capture may see the application's windows and panels ("allowScreenCapture" in the user defaults,
// absent = false). Linux offers no way to keep a window out of screenshots, so the policy is recorded on each
// window (property "drovaneSharingType": "readOnly" or "none") and has no further effect; the settings offer no
// switch for it, and a stored value is kept as it is. Main thread only.

#include <QString>
#include <functional>

class QWidget;

namespace drovane::ScreenCapturePolicy {

inline constexpr const char* settingKey = "allowScreenCapture";
inline constexpr const char* sharingTypeProperty = "drovaneSharingType";

// The setting, read afresh at each call from UserDefaults::standard(); setLookup replaces the source (tests inject
// values). An empty function restores the default.
bool allowed();
void setLookup(std::function<bool()> lookup);

// Records the sharing type the setting gives now on `window` (its top-level window).
void apply(QWidget* window);
// The sharing type recorded on the window: "readOnly", "none", or empty when never applied.
QString sharingType(const QWidget* window);

// Keeps a window's sharing type current: applies it once on the next turn of the event loop and again each time
// the window is shown or polished.
void excludeFromCapture(QWidget* widget);

}  // namespace drovane::ScreenCapturePolicy
