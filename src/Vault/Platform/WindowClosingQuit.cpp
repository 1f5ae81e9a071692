/*
 * Asks every window to close, then answers whether the program quits, and quits only when it does.
 */
#include "Platform/WindowClosingQuit.h"

#include <QApplication>
#include <QWidget>

namespace drovane {

void WindowClosingQuit::requestQuit(std::function<void(bool quitting)> answer) {
    QApplication::closeAllWindows();
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // Only plain top-level windows count, so a visible dialog or tool window does not keep the
        // program open.
        if (widget->isVisible() && widget->windowType() == Qt::Window) {
            answer(false);
            return;
        }
    }
    answer(true);
    QCoreApplication::quit();
}

}  // namespace drovane
