#pragma once
// Walking a window's Tab chain as a person does, with real Tab presses through the X server (DesktopInput), and
// what each stop must be: on screen, named and of a definite role for assistive technology, visibly different while
// it has the keyboard. Main thread only; needs the test's X server and window manager.

#include <QAccessible>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace drovane::test {

// Pixels close to the accent colour: the focus ring's.
int accentPixels(const QImage& image);

// How many pixels differ between two pictures of one size (all of them when the sizes differ).
int changedPixels(const QImage& a, const QImage& b);

// Presses Tab until `reached` holds, at most `limit` times.
bool tabUntil(const std::function<bool()>& reached, int limit = 40);

// What a person sees of `widget` and its surroundings (a field's frame is often its parent's painting), once any
// focus animation has come to rest.
QImage surroundings(QWidget* widget);

// One stop of a Tab chain: the widget, how assistive technology names it, and its pictures with and without focus.
struct Stop {
    QPointer<QWidget> widget;
    QString className;
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    QRect place;          // on the screen, while it had the keyboard
    bool inView = false;  // then wholly inside its window and every scrolling area around it
    QImage focused;
    QImage unfocused;
};

QString describe(const Stop& stop);

// Walks the Tab chain with real Tab presses from the widget that has focus until the keys come back to it (at most
// `limit` stops), saving the focused picture of each stop as renderings/focus-<prefix>-NN.png.
std::vector<Stop> walkTabChain(const QString& prefix, int limit = 80);

// Every stop was in view while it had the keyboard, in `window` (unless `checkPlace` is false), is named, of a
// definite role, and looks different while it has focus.
void expectWellFormedStops(const std::vector<Stop>& stops, const QWidget* window, bool checkPlace = true);

// The index of the first stop that is `widget` or lies inside it; -1 when none.
int indexOf(const std::vector<Stop>& stops, const QWidget* widget);

// The controls inside `root` that a person can reach with Tab now: shown, enabled and taking focus by Tab.
std::vector<QWidget*> tabReachableControls(const QWidget* root);

// Every stop after the first lies after the one before it in reading order: below it, or on the same line to its
// right.
void expectReadingOrder(const std::vector<Stop>& stops);

// The class and accessible name of the widget that has the keyboard, for failure messages.
QString focusName();

}  // namespace drovane::test
