#pragma once
// Chromium as the person runs it beside their copy of Drovane: in the copy's home and XDG folders, so that its
// profile is the default one ($XDG_CONFIG_HOME/chromium) and the native-messaging manifests it reads are the ones
// the program installed there. The unpacked extension is loaded from the folder the program keeps it in, with the
// command-line switch (the extensions page's "Load unpacked" asks for the folder in a file dialog instead). What a
// first start of a browser asks or fetches is switched off. Ended when the object goes.

#include <QProcess>
#include <QString>
#include <filesystem>

namespace drovane::test {

class Chromium {
  public:
    // Starts Chromium at `page` in a window of `width` x `height` at the screen's top left corner.
    Chromium(const QProcessEnvironment& environment, const std::filesystem::path& extension, const QString& page,
             int width, int height);
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    // Waits until the browser's window shows the page titled `pageTitle` and returns it; empty after 60 s.
    QString waitForWindow(const QString& pageTitle);
    // What the browser has written so far, for failure messages.
    QString log();

  private:
    QProcess process_;
    QString log_;
};

}  // namespace drovane::test
