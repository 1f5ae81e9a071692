// Journeys: drops from other programs on a new login's fields, in the installed program run as the person (an
// ordinary user), from drags that speak XDND to its window through the X server (DragSource).
//
// A person drags a website's name from a program onto the Title, and a QR code's image onto the authenticator key:
// both go in. Then they drop from programs that do not send what they offer: one that never answers, on the key and
// on the Title. The window goes on answering throughout (the window manager's ping is answered at once), and Ctrl+Q,
// pressed while such a drop waits, ends the program within a second.
//
// Another person drops from a program that announces a gigabyte and sends nothing, on the Title and on the key:
// refused at once, in words on the key, and the program's memory does not grow by it; then from one that sends its
// data a byte a second: the window goes on answering, and Ctrl+Q, pressed while the trickle goes on, ends the
// program within a second.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <chrono>
#include <filesystem>
#include <memory>

#include "AutoType/WindowPing.h"
#include "Desktop.h"
#include "DragSource.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "PersonsBus.h"
#include "Platform/X11Connection.h"
#include "Support/OrdinaryUser.h"
#include "Support/PeakMemory.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

// The window's answers and the quit come within it; a window reading a drop's data would miss it by seconds.
constexpr int aSecond = 1000;

const QString link = "otpauth://totp/Harbour:ada@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Harbour";
const QStringList textTypes{"text/plain;charset=utf-8", "UTF8_STRING"};

// Whether `window` answers the window manager's ping (_NET_WM_PING) within `milliseconds`: its program's event loop
// is turning.
bool answersPing(const QString& window, int milliseconds) {
    const auto connection = X11Connection::open();
    return connection && WindowPing::roundTrip(*connection, window.toULong(), std::chrono::milliseconds(milliseconds));
}

class DropJourney : public testing::Test {
  protected:
    // The installed program, started as the person on their own bus (where a screen reader reads its windows, and
    // finds where the keyboard is), with a new vault and New › Login open, the keyboard in its Title.
    void startAtNewLogin() {
        drovane = std::make_unique<DrovaneCopy>(installDrovaneIn(dir / "ada"), dir / "ada");
        ASSERT_FALSE(drovane->program().empty());
        OrdinaryUser::give(dir.path(), dir.path());
        ASSERT_TRUE(startOnPersonsBus(*drovane, dir / "bus", bus));
        ASSERT_TRUE(createVault(*drovane, masterPassword));
        ASSERT_TRUE(openNewLogin(*drovane));
        sheet = activeWindow();
        title = focusedField();
        ASSERT_FALSE(title.isEmpty());
        // From Title through Category, Username, Websites, Tags, Password and its generator and the key's help.
        ASSERT_TRUE(press(QStringList(8, "Tab")));
        key = focusedField();
        ASSERT_FALSE(key.isEmpty());
        ASSERT_NE(key, title);
    }

    // Where the field that has the keyboard lies on the screen, once a screen reader finds it.
    QRect focusedField() {
        QRect extents;
        waitUntil([&] { return !(extents = bus->focusedExtents(drovane->processID())).isEmpty(); }, 60000);
        return extents;
    }

    // `source`'s drag moved over the middle of `field` until the window answers, then dropped there.
    testing::AssertionResult dropOn(DragSource& source, const QRect& field) {
        source.dragTo(sheet.toULong(), field.center());
        if (!waitUntil([&] { return source.answer() != DragSource::Answer::none; }, 60000))
            return testing::AssertionFailure() << "the window did not answer the drag";
        if (source.answer() != DragSource::Answer::accepted)
            return testing::AssertionFailure() << "the field refused it";
        source.drop();
        return testing::AssertionSuccess();
    }

    // Whether the windows come to show `text`, as a screen reader reads them.
    bool shows(const QString& text) {
        return waitUntil([&] { return bus->showingTexts(drovane->processID()).contains(text); }, 60000);
    }

    // Ctrl+Q, pressed while a drop waits, ends the program within a second, the vault locked.
    void quitsWithinASecond() {
        const qsizetype mark = drovane->mark();
        // Timed from the key's delivery, not from xdotool's start, which a busy machine delays.
        ASSERT_TRUE(press({"ctrl+q"}));
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        // The bound only ends a program that would not quit.
        EXPECT_TRUE(drovane->waitForExit(60000)) << drovane->log().toStdString();
        EXPECT_LT(sinceQuit.elapsed(), aSecond);
        EXPECT_TRUE(drovane->said("quitting with the vault locked", mark));
    }

    TempDir dir;
    std::unique_ptr<DrovaneCopy> drovane;
    std::unique_ptr<PersonsBus> bus;
    QString sheet;
    QRect title, key;
};

TEST_F(DropJourney, DroppedTextAndImageGoInAndASourceThatNeverSendsHoldsNeitherTheWindowNorAQuit) {
    const std::filesystem::path code = dir / "code.png";
    ASSERT_EQ(runProgram({"qrencode", "-s", "6", "-o", code.string(), link.toStdString()}).exitStatus, 0);
    QFile png(QString::fromStdString(code.string()));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    startAtNewLogin();
    if (HasFatalFailure()) return;

    {
        DragSource source({textTypes, "Harbour Mail"});
        ASSERT_TRUE(dropOn(source, title));
        ASSERT_TRUE(waitUntil([&] { return source.finished(); }, 60000)) << drovane->log().toStdString();
        EXPECT_TRUE(source.taken());
    }
    {
        DragSource source({{"image/png"}, png.readAll()});
        ASSERT_TRUE(dropOn(source, key));
        EXPECT_TRUE(shows("Read from the QR code.")) << drovane->log().toStdString();
        EXPECT_TRUE(source.taken());
    }
    milestone("drop-text-and-image");

    DragSource silentImage({{"image/png"}, "never sent", DragSource::Sending::never});
    ASSERT_TRUE(dropOn(silentImage, key));
    ASSERT_TRUE(waitUntil([&] { return silentImage.requests() == 1; }, 60000));
    EXPECT_TRUE(answersPing(sheet, aSecond));
    DragSource silentText({textTypes, "never sent", DragSource::Sending::never});
    ASSERT_TRUE(dropOn(silentText, title));
    ASSERT_TRUE(waitUntil([&] { return silentText.requests() == 1; }, 60000));
    EXPECT_TRUE(answersPing(sheet, aSecond));
    quitsWithinASecond();
}

TEST_F(DropJourney, AGigabyteAnnouncedOrATrickleHoldsNeitherTheWindowNorAQuit) {
    startAtNewLogin();
    if (HasFatalFailure()) return;

    restartPeak(pid_t(drovane->processID()));
    const size_t before = peakResident(pid_t(drovane->processID()));
    ASSERT_GT(before, 0u);
    {
        DragSource source({textTypes, "announced", DragSource::Sending::gigabyteAnnounced});
        ASSERT_TRUE(dropOn(source, title));
        ASSERT_TRUE(waitUntil([&] { return source.finished(); }, 60000)) << drovane->log().toStdString();
        EXPECT_FALSE(source.taken());
    }
    {
        DragSource source({{"image/png"}, "announced", DragSource::Sending::gigabyteAnnounced});
        ASSERT_TRUE(dropOn(source, key));
        EXPECT_TRUE(shows("This image is too large to read a code from.")) << drovane->log().toStdString();
        EXPECT_TRUE(waitUntil([&] { return source.finished(); }, 60000));
        EXPECT_FALSE(source.taken());
    }
    const size_t grown = peakResident(pid_t(drovane->processID())) - before;
    EXPECT_LT(grown, size_t(64) << 20) << (grown >> 20) << " MiB";
    milestone("drop-gigabyte-announced");

    DragSource trickle({{"image/png"}, QByteArray(1 << 20, 'x'), DragSource::Sending::trickle});
    ASSERT_TRUE(dropOn(trickle, key));
    ASSERT_TRUE(waitUntil([&] { return trickle.bytesSent() >= 2; }, 60000));
    EXPECT_TRUE(answersPing(sheet, aSecond));
    quitsWithinASecond();
}

}  // namespace
}  // namespace drovane::test
