#pragma once
// Whether the desktop asks for reduced motion (GNOME's, GTK's and KDE's settings, ReducedMotionWatcher). The answer
// is read off the main thread, in-process, at the first call and again whenever the desktop's setting changes, so
// that a slow or busy desktop never holds the window up: isEnabled() only looks up the latest answer. Until the
// first answer has come in, a moment after the first call, isEnabled() is true, so nothing moves that the person
// may have turned off; what must decide once (the welcome) waits for the answer with whenKnown(). Main thread only.

#include <functional>

class QObject;

namespace drovane::ReducedMotion {

bool isEnabled();
// Whether the desktop's answer has come in.
bool isKnown();
// Calls `then` once the answer has come in: at once when it has, else later on the main thread, and never once
// `context` is gone.
void whenKnown(QObject* context, std::function<void()> then);
// Starts reading the desktop's setting; the first call of the functions above does too. The program calls it at
// start, so that the answer is in before its window shows.
void watch();
// Stops reading and waits for the reading under way (the reader may be starting GIO) to end; the last answer
// stays, and nothing starts reading again. Runs by itself when the QCoreApplication is destroyed (or, without one,
// when the process exits, before the libraries' destructors), so that no process ends while the reader runs.
void stopWatching();

// Replaces the desktop's answer (tests): `lookup` answers at once at every call; an empty function restores the
// desktop's.
void setLookup(std::function<bool()> lookup);

}  // namespace drovane::ReducedMotion
