#pragma once
// The shell's diagnostics ("drovane.shell"): what the windows show and what the launch did, never a secret. Off
// unless asked for, for example QT_LOGGING_RULES="drovane.shell.info=true"; the program's tests read it.

#include <QLoggingCategory>

namespace drovane {

Q_DECLARE_LOGGING_CATEGORY(shellLog)

}  // namespace drovane
