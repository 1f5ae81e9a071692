#pragma once
// Types a value into another application's focused field, for the session's typeField. The program's typer is
// AutoType/AutoTypeFieldTyper (X11 XTEST, in the application library, which the logic cannot link); tests hand in a
// recording double.

#include <string>

#include "Session/RunningApplication.h"

namespace drovane {

class FieldTyper {
  public:
    virtual ~FieldTyper() = default;

    // Brings `application` to the front and types `text` into its focused field. Blocks for as long as the typing
    // takes: call it from the executor, never from the main thread. Throws an exception whose what() is the text to
    // show the user (for example "<name> is no longer in front; nothing was typed.").
    virtual void type(const std::string& text, const RunningApplication& application) = 0;
};

}  // namespace drovane
