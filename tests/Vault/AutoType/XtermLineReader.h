#pragma once
// An xterm that reads one line and keeps it in a file: a program that takes typed keys but does not show itself
// through the accessibility interface, as many X programs do. Started by the constructor (it comes to the front, as
// every new window does), ended by the destructor.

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
    // The line it read (without its line break), once it has ended; none when it did not end in time.
    std::optional<std::string> line();

  private:
    TempDir folder_;
    QProcess xterm_;
};

}  // namespace drovane::test
