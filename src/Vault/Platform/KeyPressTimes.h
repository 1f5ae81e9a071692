#pragma once
// When each key was pressed, in the X server's time (milliseconds, wrapping after 2^32), also for a key press that
// reaches the widgets late and without its time: while a screen reader listens, Qt's accessibility bridge holds every
// key press for a round trip to the accessibility registry, then posts a copy of it that carries no time. The copies
// come in the order of the presses, so each is matched to the earliest press of the same key, as the X server
// reported it to this program, that no copy has matched yet. A field paused while its text is checked
// (ReadOnlyField) compares these times with the server's time at the pause's end. On a display that is not X11 no
// time is known. Main thread only.

#include <QtGlobal>
#include <optional>

class QKeyEvent;

namespace drovane::KeyPressTimes {

// Starts watching the key presses and clicks this program receives; later calls do nothing. Called once by the
// design system.
void install();

// When the key of `event` (a key press being delivered to a widget) was pressed; none when that is not known (a key
// press a program or test made up).
std::optional<quint32> pressTime(const QKeyEvent& event);
// When the latest key press or mouse button event that reached one of this program's windows was made (while it is
// delivered: that very one); none before the first.
std::optional<quint32> latestInput();
// The X server's time now (a round trip to the server); none without X11.
std::optional<quint32> serverNow();

// Whether X time `a` is `b` or earlier, across the wrap of the 32-bit clock (times less than 24 days apart).
bool notLater(quint32 a, quint32 b);

}  // namespace drovane::KeyPressTimes
