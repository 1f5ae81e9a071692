#pragma once
// Chromium as the person runs it beside their copy of Drovane: as the same ordinary user (OrdinaryUser), with its
// sandbox, in the copy's home and XDG folders, so that its profile is the default one ($XDG_CONFIG_HOME/chromium)
// and the native-messaging manifests it reads are the ones the program installed there. What a first start of a
// browser asks or fetches is switched off. The person's steps
// in it are keys and clicks, as in the program's own windows. Ended when the object goes.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace drovane::test {

class Chromium {
  public:
    // Starts Chromium on a new tab, in a window of `width` x `height` at the screen's top left corner.
    Chromium(const QProcessEnvironment& environment, int width, int height);
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    // The browser's window once it shows the page titled `pageTitle`, in front and holding still.
    testing::AssertionResult waitForPage(const QString& pageTitle);
    // The window last found by waitForPage.
    const QString& window() const { return window_; }
    // Ctrl+L and `address` typed until the address bar holds exactly that, then Return, until the page titled
    // `pageTitle` shows; typed again when the bar dropped it. Leaves the address as the primary selection.
    testing::AssertionResult open(const QString& address, const QString& pageTitle);
    // On the extensions page (developer mode off, as in a new profile): Developer mode switched on once the page
    // shows its switch, "Load unpacked" once the switch is on and its band has come, and in the folder dialog Ctrl+L,
    // the clipboard's path pasted and Open, until the dialog has gone.
    testing::AssertionResult loadUnpackedFromClipboard();

    // What the browser has written so far, for failure messages.
    QString log();
    qint64 processID() const { return process_.processId(); }

  private:
    // The browser's window while it shows the page titled `pageTitle`; empty when none does.
    static QString pageWindow(const QString& pageTitle);
    testing::AssertionResult failed(const QString& what);

    QProcess process_;
    QString log_;
    QString window_;
};

}  // namespace drovane::test
