#pragma once
// The menu column's marks of state as a main window paints them: the selected row's (or the collapsed rail's
// selected item's) mark at its leading edge against the row's fill, and the menu button's sync dot against its ring.

#include <QString>

namespace drovane {
class MainWindow;
}

namespace drovane::test {

// Expects each of the two at 3:1 or more in `window` as it shows now; `where` names the moment in failures.
void expectMenuMarksStandOut(MainWindow* window, const QString& where);

}  // namespace drovane::test
