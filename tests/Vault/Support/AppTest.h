#pragma once
// Helpers for the application's widget tests.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>

#include "WaitUntil.h"

class QWidget;

namespace drovane::test {

// Sets a plain light or dark application palette (the appearance the theme follows).
void useAppearance(bool dark);

// Saves a picture of `widget` as renderings/<name>.png in the build tree, so a person can look at it; returns the
// picture. A widget not on screen is sized to its hint and shown off-screen first; one on screen keeps its size. A
// window cut to an outline (a mask) is transparent outside it.
QImage render(QWidget* widget, const QString& name);

// Paints `widget` (at its current size) onto a transparent image, without any window background.
QImage paintTransparent(QWidget* widget);

// Calls `make` once in the light and once in the dark appearance and saves each result as <name>-light.png and
// <name>-dark.png. Restores the light appearance afterwards.
void renderBothAppearances(const QString& name, const std::function<QWidget*()>& make);

// The folder the renderings go to.
QString renderingsFolder();

// Sends `widget` the pointer entering it at `at` (in its own coordinates), or leaving it.
void sendEnter(QWidget* widget, QPointF at = QPointF(2, 2));
void sendLeave(QWidget* widget);

// Runs `xdotool` with `arguments` (real pointer and key events through the X server) while processing this
// program's events, so the program reacts while the command is still under way. True when it ran and succeeded.
bool xdotool(const QStringList& arguments);

}  // namespace drovane::test
