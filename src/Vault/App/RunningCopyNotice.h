#pragma once
// The running copy's window saying that another copy of Drovane was started and has ended in its favour
// (RunningCopy::noticeFor): an information box over `parent` (none while the main window is yet to come) with "Quit
// Drovane" and "OK". Ctrl+Q quits from the box too, as its text says. The paths in it are shown as they are, never
// read as markup. Deletes itself when closed. Main thread only.

#include <QMessageBox>
#include <functional>

#include "Shell/RunningCopy.h"

namespace drovane {

QMessageBox* makeRunningCopyNotice(const RunningCopy::Notice& notice, QWidget* parent, std::function<void()> quit);

}  // namespace drovane
