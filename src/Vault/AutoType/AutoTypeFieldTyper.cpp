#include "AutoType/AutoTypeFieldTyper.h"

#include "AutoType/AutoType.h"
#include "Platform/X11ApplicationWorkspace.h"

namespace drovane {

AutoTypeFieldTyper::AutoTypeFieldTyper() : workspace_(X11ApplicationWorkspace::shared()) {}

void AutoTypeFieldTyper::type(const std::string& text, const RunningApplication& application) {
    AutoType::type(text, application, workspace_);  // which way it typed does not matter to the session
}

}  // namespace drovane
