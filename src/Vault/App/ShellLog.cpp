/*
 * Defines the shell's logging category, with only warnings and above enabled by default.
 */
#include "App/ShellLog.h"

namespace drovane {

Q_LOGGING_CATEGORY(shellLog, "drovane.shell", QtWarningMsg)

}  // namespace drovane
