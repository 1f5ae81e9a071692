#pragma once
// A person's hands and eyes on the journeys' X server: keys and clicks go through xdotool (XTEST, as a keyboard's
// and a mouse's would), windows are found by name, the clipboard is read with xclip and pictures of the screen go to
// the build's renderings folder. Every wait is a condition with a limit.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace drovane::test {

// Presses each key (xdotool names: "Return", "ctrl+shift+l") in turn.
bool press(const QStringList& keys);
// Types `text` into whatever has the keyboard.
bool type(const QString& text);
// Moves the pointer to (x, y) in `window`'s own coordinates.
bool pointAt(const QString& window, int x, int y);
// Clicks the left button at (x, y) in `window`'s own coordinates.
bool click(const QString& window, int x, int y);
// Brings `window` to the front and waits until it has the keyboard.
bool activate(const QString& window);

// The visible windows whose name matches `pattern`, of the process `processID` when it is not 0.
QStringList visibleWindows(const QString& pattern, qint64 processID = 0);
// The name (title) of `window`; empty when it has none or is gone.
QString windowName(const QString& window);
// One line per visible window: its id, process and name, for failure messages.
QString describeWindows();
// The window that has the keyboard; empty when none does.
QString activeWindow();
// The size of `window` in pixels; (0, 0) when it is gone.
struct WindowSize {
    int width = 0;
    int height = 0;
};
WindowSize windowSize(const QString& window);
// Waits until `window` has had the keyboard, undisturbed, for a second: a window manager under load may still be
// acting on earlier activations, and a key pressed meanwhile can land elsewhere.
bool settle(const QString& window);

// Waits until what `window` shows holds still (animations over; a blinking cursor or a one-time code's ring may
// still move): two pictures a quarter of a second apart differ in at most a few hundred pixels.
bool steady(const QString& window);

// Waits until `area` of what `window` shows differs in more than a few pixels from each of `before` (pictures of
// that area taken earlier), then until the window holds still: a reaction that has begun and ended. steady() alone
// can pass before a busy program has begun to react to a click.
bool changedThenSteady(const QString& window, const QRect& area, const QList<QImage>& before);

// What `window` shows now; a null picture when it is gone.
QImage picture(const QString& window);
// How many pixels differ between two pictures (all of them when their sizes differ).
qsizetype differingPixels(const QImage& a, const QImage& b);

// Saves a picture of the whole screen as renderings/journey-<name>.png.
bool milestone(const QString& name);
// The clipboard's text as another program pastes it; empty when it holds none.
QString clipboardText();
// The primary selection's text (what is selected now, in any program); empty when there is none.
QString primarySelection();

}  // namespace drovane::test
