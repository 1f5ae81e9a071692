#pragma once
// A person's hands on the test's X server: the pointer moved and clicked, and keys pressed, through the XTEST
// extension at on-screen coordinates, as a mouse's and a keyboard's would be. What happens then is the program's own
// doing: a widget covered by another, a window the window manager placed elsewhere or a button pushed out of its pane
// gets no click, exactly as for a person. Nothing here calls a widget.
//
// Each action returns once this program has processed what the X server made of it (a round trip through the server
// and a marker event behind the input), so a test may check at once that something did not happen.
//
// Needs a real X server (tests/Vault/run-under-xvfb) and, for windows to be activated and placed, a window manager
// (WINDOW_MANAGER in drovane_app_test). Main thread only.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

class QWidget;

namespace drovane::test {

// Shows `window` for real (mapped, not off-screen) at `size`, raises and activates it, and waits until the window
// manager has placed it wholly on the screen (moved there when it was not), it is exposed at that size and has the
// keyboard. False when that does not happen in time.
bool showForReal(QWidget* window, QSize size);
// Resizes a shown window and waits until it has the new size, lies wholly on the screen and its layouts have
// settled.
bool resizeForReal(QWidget* window, QSize size);
// Waits until a shown window's layouts have settled and the window manager has put it where and as large as the
// program asked (it may do so in steps, or a while later on a busy machine), so that a click lands where it aims.
bool settleForReal(QWidget* window);
// Maximises a shown window and waits until it has settled (settleForReal) at its maximised size.
bool maximiseForReal(QWidget* window);

// The point of `widget` in screen coordinates: `at` in its own coordinates, its centre by default.
QPoint screenPoint(const QWidget* widget, QPoint at = QPoint(-1, -1));

// Moves the pointer to `widget`'s point (its centre by default) and presses and releases the left button there.
// False only when the point is off the screen or the X server refused the input; whether the click reached
// `widget` is for the caller to see.
bool click(const QWidget* widget, QPoint at = QPoint(-1, -1));
bool clickAt(QPoint screen, Qt::MouseButton button = Qt::LeftButton);
bool rightClick(const QWidget* widget, QPoint at = QPoint(-1, -1));
// Two clicks of the left button there, sent to the X server at once, so that however busy the computer is they
// arrive within the desktop's double-click time (two click() calls, each waiting for its answer, may not).
bool doubleClickAt(QPoint screen);
// Moves the pointer there without clicking.
bool pointAt(QPoint screen);
// Rests the pointer on `widget`'s point (its centre by default), coming from a little above it as a person's hand
// does, once any tooltip shown before has gone; then waits for a tooltip. Its text without markup, or nothing when
// none came.
std::optional<QString> toolTipAt(const QWidget* widget, QPoint at = QPoint(-1, -1));
// What a tooltip's text reads on screen: the text itself, or the text of its markup.
QString plainToolTip(const QString& tip);
// Presses the left button at `from`, moves the pointer to `to` in steps and releases it there (a window's title bar
// or corner dragged, for one). False when either point is off the screen.
bool drag(QPoint from, QPoint to);

// Presses each chord in turn: key names as X knows them, joined by "+" ("Tab", "shift+Tab", "ctrl+shift+l",
// "Return", "space", "Escape", "Down", "Menu").
bool pressKeys(const QStringList& chords);
// Presses each chord at the X server, as pressKeys does, but leaves this program to read them at its next turn of the
// event loop: keys pressed while it is busy. False when the X server refused them.
bool pressKeysUnread(const QStringList& chords);
// Types `text` into whatever has the keyboard.
bool typeText(const QString& text);
// Types the printable ASCII `text` key by key, as pressKeys presses them. Unlike typeText, which hands the text to
// another program, it leaves no copy of the text in this one: for tests that look for a secret in memory.
bool typeKeyByKey(std::string_view text);

// Waits until this program has processed every input the X server has made so far.
bool settleInput();

// The widget a real click at `screen` would reach in this program: the top-most visible widget there.
QWidget* widgetUnder(QPoint screen);
// Whether a real click at `widget`'s point would reach it (or a child of it): the point is on the screen and inside
// the window, and no other widget covers it there.
bool reachableByClick(const QWidget* widget, QPoint at = QPoint(-1, -1));
// Whether all of `widget` that is meant to be seen lies within `container`'s visible area on the screen (both
// mapped to screen coordinates, `inset` points of margin kept).
bool liesWithin(const QWidget* widget, const QWidget* container, int inset = 0);

}  // namespace drovane::test
