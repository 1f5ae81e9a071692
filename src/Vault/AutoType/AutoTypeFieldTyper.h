#pragma once
// The session's FieldTyper in the program: auto-type (AutoType::type) on the desktop's workspace.

#include "Session/ApplicationWorkspace.h"
#include "Session/FieldTyper.h"

namespace drovane {

class AutoTypeFieldTyper : public FieldTyper {
  public:
    // Types through the desktop's workspace (X11ApplicationWorkspace::shared()).
    AutoTypeFieldTyper();
    // Types through `workspace`, which must outlive the typer.
    explicit AutoTypeFieldTyper(ApplicationWorkspace& workspace) : workspace_(workspace) {}

    // AutoType::type; throws AutoTypeError. Blocks: the session calls it from the executor.
    void type(const std::string& text, const RunningApplication& application) override;

  private:
    ApplicationWorkspace& workspace_;
};

}  // namespace drovane
