#pragma once
// The main window's sizes a real-window test of a screen's layout looks at: the smallest and the default, each light
// and dark, and a large one.

#include <QSize>
#include <utility>

#include "App/MainWindow.h"

namespace drovane::test {

inline const std::pair<QSize, bool> everyWindowSize[] = {{MainWindow::minimumSize, false},
                                                         {MainWindow::minimumSize, true},
                                                         {MainWindow::defaultSize, false},
                                                         {MainWindow::defaultSize, true},
                                                         {QSize(1920, 1200), false}};

// The same sizes once each, for a test whose checks do not depend on the appearance (it renders both at each).
inline const QSize eachWindowSize[] = {MainWindow::minimumSize, MainWindow::defaultSize, QSize(1920, 1200)};

}  // namespace drovane::test
