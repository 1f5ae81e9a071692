#pragma once
// An xterm that reads one line and keeps it in a file: a program that takes typed keys but does not show itself
// through the accessibility interface, as many X programs do. Started by the constructor (it comes to the front, as
// every new window does), ended by the destructor.

#include <QByteArray>
#include <QProcess>
#include <optional>
#include <string>

#include "Session/ApplicationWorkspace.h"
#include "Support/TempDir.h"

namespace drovane::test {

class XtermLineReader {
  public:
    XtermLineReader();
    ~XtermLineReader();
    XtermLineReader(const XtermLineReader&) = delete;
    XtermLineReader& operator=(const XtermLineReader&) = delete;

    // The xterm as `workspace` names it, once its window is in front; none when it did not come in time.
    std::optional<RunningApplication> application(ApplicationWorkspace& workspace);
    // The line it wrote (without its line break), once it has ended or the wait for that has run out, whatever state
    // it is in then; none when it wrote nothing.
    std::optional<std::string> line();
    // How the xterm fared, for a failure's message: its state or exit status and what it wrote to its error output.
    std::string report();

  private:
    TempDir folder_;
    QProcess xterm_;
    QByteArray errors_;
};

}  // namespace drovane::test
