#pragma once
// Another program with a text field (drovane-text-field) for tests that type into other applications: started by
// the constructor, which waits until its window is on screen, and ended by the destructor. The waits end when what
// they wait for happens; their bounds are for a first run on a busy machine, where starting a Qt program can take
// many seconds; a start that hangs before showing the window is stopped and started again.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "Session/ApplicationWorkspace.h"

namespace drovane::test {

class TextFieldProcess {
  public:
    // What the window holds; it has the keyboard focus whenever the window is active. `nothing` is a window without
    // a focusable element, which keeps the keys it receives.
    enum class Element { plainText, lineEdit, password, button, nothing };
    struct Options {
        Element element = Element::plainText;
        // Shows itself on the accessibility bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), when the session has one.
        bool accessible = false;
    };

    // A plain text field that stays off the accessibility bus.
    explicit TextFieldProcess(const QString& title);
    TextFieldProcess(const QString& title, Options options);
    // Another program that answers the same way ("ready <window id>", then the commands take and quit).
    TextFieldProcess(const QString& program, const QStringList& arguments);
    ~TextFieldProcess();
    TextFieldProcess(const TextFieldProcess&) = delete;
    TextFieldProcess& operator=(const TextFieldProcess&) = delete;

    // False when the program did not start or show its window in time.
    bool isReady() const { return window_ != 0; }
    int64_t processID() const { return process_.processId(); }
    uint64_t window() const { return window_; }

    // The text the field received since the last call (UTF-8); the field is emptied.
    std::string take();

    // The program as a workspace names it: its process and window (no name).
    RunningApplication application() const;
    // Activates the program through `workspace` and waits until it is in front. The program must not be in front
    // already while another activation is on its way: the check could pass before that one is carried out.
    bool bringToFront(ApplicationWorkspace& workspace) const;

  private:
    void start(const QString& program, const QStringList& arguments);
    QString readLine(qint64 boundMilliseconds = 120000);
    QProcess process_;
    uint64_t window_ = 0;
};

// The window of the application in front; 0 when there is none.
uint64_t frontmostWindow(ApplicationWorkspace& workspace);

}  // namespace drovane::test
