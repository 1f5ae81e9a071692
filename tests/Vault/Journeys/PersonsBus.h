#pragma once
// The person's desktop session bus, as a desktop session starts one, run as the person's user (OrdinaryUser), with
// the accessibility bus that at-spi2-core's launcher starts on it when first asked: the program joins that bus and
// shows its windows' contents there, as it does for a screen reader. Each bus lets in its own user only, so what the
// journey asks of them it asks as the person. Stopped with the object, with the launcher and the accessibility bus
// it started (they end with their bus).

#include <QProcess>
#include <QRect>
#include <QString>
#include <filesystem>

namespace drovane::test {

class PersonsBus {
  public:
    // `folder` holds the bus's socket and configuration; `environment` is what the bus passes to the services it
    // starts (DISPLAY, HOME, XDG_RUNTIME_DIR). Throws std::runtime_error when the bus or the accessibility bus does
    // not start.
    PersonsBus(const std::filesystem::path& folder, const QProcessEnvironment& environment);
    ~PersonsBus();
    PersonsBus(const PersonsBus&) = delete;
    PersonsBus& operator=(const PersonsBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    const QString& address() const { return address_; }
    // For AT_SPI_BUS_ADDRESS.
    const QString& accessibilityAddress() const { return accessibilityAddress_; }

    // The texts a screen reader finds showing in the windows of the process `processID` (the accessible names of
    // its showing elements, in the order of their tree); none while the program is not on the accessibility bus.
    QStringList showingTexts(qint64 processID) const;
    // What a screen reader says as the keyboard lands on an element of that process: its role's name, a tab and its
    // accessible name ("password text\tAuthenticator key"); empty when none of its showing elements has the keyboard.
    QString focusedText(qint64 processID) const;
    // Where on the screen the element that has the keyboard lies; empty when none of the process's showing elements
    // has it.
    QRect focusedExtents(qint64 processID) const;

  private:
    QProcess daemon_;
    QString address_;
    QString accessibilityAddress_;
    QProcessEnvironment environment_;  // the session's, with this bus
    QString reader_;                   // drovane-accessible-texts, where the person reaches it
};

}  // namespace drovane::test
