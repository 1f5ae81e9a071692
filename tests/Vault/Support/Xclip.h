#pragma once
// The clipboard as another program (xclip) sees it, for tests on a real X server.

#include <QString>
#include <QStringList>

namespace drovane::test {

struct XclipRun {
    int exitCode = -1;  // -1 when xclip did not start, crashed or did not end within 20 s
    QString output;
    QByteArray bytes;  // the output as written
};

// Runs xclip on the clipboard selection (or another: "primary") with `arguments` while this program's event loop
// keeps turning: when we own the selection we must answer its requests.
XclipRun xclip(const QStringList& arguments, const QString& selection = "clipboard");
// Puts the file at `path` on the clipboard (or another selection) as `type` and waits until the selection serves it:
// xclip ends before its copy left in the background has surely taken the selection, and the previous owner answers
// until it does.
bool offerFile(const QString& path, const QString& type, const QString& selection = "clipboard");
// Puts `data` on the clipboard (or another selection) as `type`, through a file of its own, as offerFile does.
bool offerBytes(const QByteArray& data, const QString& type, const QString& selection = "clipboard");
// The clipboard's text as xclip pastes it; empty when there is none.
QString pastedText();
// The clipboard's offered types (TARGETS).
QStringList clipboardTargets();

}  // namespace drovane::test
