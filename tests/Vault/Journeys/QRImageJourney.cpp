// Journey: QR images in the authenticator key field of the installed program. A person pastes a screenshot of a
// code into a new login's key field, then, impatient, presses Paste QR image over and over with a large photo on the
// clipboard before pasting the right code: the window keeps answering (a screen reader reads it throughout) and
// the last image's key is the one read. Then, while another large photo is read, the session ends (a logout's
// SIGTERM): the program ends at once, the read cancelled, and does not wait for the photo.
//
// A third copies a WebP of millions of chunks (or of frames) around one large image, from a page that made it to
// trouble readers: pasted, it is read within the decoding budget and says it holds no code; pasted again, Ctrl+Q, or
// a logout's SIGTERM, ends the program within a second while it is read.
//
// Another person copies files in the file manager that are no images: a video of 2 GiB, a pipe, a folder. Paste QR
// image says at once why each is not read, and reads none of them (the program's memory does not grow by the
// video); then Ctrl+Q, pressed with the New Login sheet still open, quits. On the way, a screen reader hears the key's
// field named by its label.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QImage>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "Auth/DecodingBudget.h"
#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "PersonsBus.h"
#include "Support/FileContents.h"
#include "Support/ImageFiles.h"
#include "Support/OrdinaryUser.h"
#include "Support/PeakMemory.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/WebPFiles.h"
#include "WaitUntil.h"
#include "Xclip.h"

namespace drovane::test {
namespace {

// A quit comes within it; one waiting for a decode, or for the chunks before it, would miss it by seconds.
constexpr int aSecond = 1000;

const QString firstKey = "JBSWY3DPEHPK3PXP";
const QString lastKey = "GEZDGNBVGY3TQOJQ";

QString linkOf(const QString& key, const QString& issuer) {
    return "otpauth://totp/" + issuer + ":ada@example.com?secret=" + key + "&issuer=" + issuer;
}

// qrencode's PNG of `text` at `path`.
bool drawCode(const QString& text, const std::filesystem::path& path) {
    return runProgram({"qrencode", "-s", "6", "-o", path.string(), text.toStdString()}).exitStatus == 0;
}

// A photo of a code far larger than is decoded whole: a progressive JPEG whose decode takes a few hundred megabytes
// and some seconds.
bool writeLargePhoto(const std::filesystem::path& code, const std::filesystem::path& path) {
    const QImage drawn = QImage(QString::fromStdString(code.string())).convertToFormat(QImage::Format_RGBA8888);
    if (drawn.isNull()) return false;
    const QRCode::Image image{drawn.width(), drawn.height(),
                              Bytes(drawn.constBits(), drawn.constBits() + drawn.sizeInBytes())};
    writeBytes(path.string(), encodeLargeJPEG({16384, 12288, image, 12000, 9000},
                                              {.colours = JPEGColours::grey, .progressive = true}));
    return true;
}

// The one-time codes of `key` now and a step either side, as oathtool computes them and the field shows them.
QStringList shownCodes(const QString& key) {
    const ProgramResult codes =
        runProgram({"oathtool", "--totp", "--base32", "--window", "1", "--now", "now - 30 seconds", key.toStdString()});
    QStringList grouped;
    for (const QString& code : QString::fromStdString(codes.output).split('\n', Qt::SkipEmptyParts))
        grouped << code.left(3) + " " + code.mid(3);
    return grouped;
}

bool showsACodeOf(const QStringList& texts, const QString& key) {
    for (const QString& code : shownCodes(key))
        if (texts.contains(code)) return true;
    return false;
}

// Whether a thread of the process `processID` is the one that decodes QR images.
bool decodes(qint64 processID) {
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(processID) + "/task", error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == "QR image") return true;
    }
    return false;
}

// The installed program, started as the person on their own bus (where a screen reader reads its windows), with a
// new vault and New › Login open, the keyboard on "Paste QR image".
class QRImageJourney : public testing::Test {
  protected:
    void startAtPasteQRImage() {
        drovane = std::make_unique<DrovaneCopy>(installDrovaneIn(dir / "ada"), dir / "ada");
        ASSERT_FALSE(drovane->program().empty());
        OrdinaryUser::give(dir.path(), dir.path());
        ASSERT_TRUE(startOnPersonsBus(*drovane, dir / "bus", bus));
        ASSERT_TRUE(createVault(*drovane, masterPassword));
        ASSERT_TRUE(openNewLogin(*drovane));
        // From Title to "Paste QR image".
        ASSERT_TRUE(press(QStringList(9, "Tab")));
    }

    // Whether the windows come to show what `what` looks for; `texts` holds what they showed last.
    bool shows(const std::function<bool(const QStringList&)>& what) {
        return waitUntil([&] { return what(texts = bus->showingTexts(drovane->processID())); }, 60000);
    }
    bool shows(const QString& text) {
        return shows([&](const QStringList& shown) { return shown.contains(text); });
    }

    enum class Quit { ctrlQ, logout };
    // Pastes `file` as image/webp: read whole within the decoding budget, then, pasted again, quit while it is read.
    void pasteWebPThenQuitWhileItIsRead(const Bytes& file, Quit quit) {
        const std::filesystem::path path = dir / "pictures" / "crowded.webp";
        std::filesystem::create_directories(path.parent_path());
        writeBytes(path.string(), file);
        startAtPasteQRImage();
        if (HasFatalFailure()) return;

        // From what it holds now, not from the vault's creation, whose key derivation took more.
        restartPeak(pid_t(drovane->processID()));
        const size_t before = peakResident(pid_t(drovane->processID()));
        ASSERT_GT(before, 0u);
        ASSERT_TRUE(offerFile(QString::fromStdString(path.string()), "image/webp"));
        ASSERT_TRUE(press({"space"}));
        EXPECT_TRUE(shows("No QR code found in that image.")) << texts.join('\n').toStdString();
        // Within the decoding budget, the clipboard's 64 MiB, which the key field holds while they are read, included.
        const size_t grown = peakResident(pid_t(drovane->processID())) - before;
        EXPECT_LE(grown, ImageReader::mostDecodingMemory) << (grown >> 20) << " MiB";

        ASSERT_TRUE(press({"space"}));
        ASSERT_TRUE(waitUntil([&] { return decodes(drovane->processID()); }, 60000)) << drovane->log().toStdString();
        const qsizetype mark = drovane->mark();
        QElapsedTimer sinceQuit;
        // The bounds only end a program that would not quit.
        if (quit == Quit::ctrlQ) {
            // Timed from the key's delivery, not from xdotool's start, which a busy machine delays.
            ASSERT_TRUE(press({"ctrl+q"}));
            sinceQuit.start();
            EXPECT_TRUE(drovane->waitForExit(60000)) << drovane->log().toStdString();
        } else {
            sinceQuit.start();
            EXPECT_TRUE(drovane->terminateAndWait(60000)) << drovane->log().toStdString();
        }
        EXPECT_LT(sinceQuit.elapsed(), aSecond);
        EXPECT_TRUE(drovane->said("quitting with the vault locked", mark));
    }

    TempDir dir;
    std::unique_ptr<DrovaneCopy> drovane;
    std::unique_ptr<PersonsBus> bus;
    QStringList texts;
};

TEST_F(QRImageJourney, ABurstOfPastesReadsTheLastImageAndALogoutDoesNotWaitForADecode) {
    const std::filesystem::path pictures = dir / "pictures";
    std::filesystem::create_directories(pictures);
    ASSERT_TRUE(drawCode(linkOf(firstKey, "First"), pictures / "first.png"));
    ASSERT_TRUE(drawCode(linkOf(lastKey, "Last"), pictures / "last.png"));
    ASSERT_TRUE(writeLargePhoto(pictures / "first.png", pictures / "photo.jpg"));
    const auto offer = [&](const char* name, const char* type) {
        return offerFile(QString::fromStdString((pictures / name).string()), type);
    };

    startAtPasteQRImage();
    if (HasFatalFailure()) return;

    // The first code's key proves the keyboard is there.
    ASSERT_TRUE(offer("first.png", "image/png"));
    ASSERT_TRUE(press({"space"}));
    ASSERT_TRUE(shows([](const QStringList& shown) { return showsACodeOf(shown, firstKey); }))
        << texts.join('\n').toStdString();
    milestone("qr-image-first-code");

    // Eight large photos, then the right code.
    ASSERT_TRUE(offer("photo.jpg", "image/jpeg"));
    ASSERT_TRUE(press(QStringList(8, "space")));
    ASSERT_TRUE(offer("last.png", "image/png"));
    ASSERT_TRUE(press({"space"}));
    EXPECT_TRUE(shows([](const QStringList& shown) { return showsACodeOf(shown, lastKey); }))
        << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains("Read from the QR code."));
    milestone("qr-image-last-code");

    // A photo is being read when the session ends.
    ASSERT_TRUE(offer("photo.jpg", "image/jpeg"));
    ASSERT_TRUE(press({"space"}));
    ASSERT_TRUE(waitUntil([&] { return decodes(drovane->processID()); }, 60000)) << drovane->log().toStdString();
    const qsizetype mark = drovane->mark();
    // The bound only ends a program that waits for the decode.
    EXPECT_TRUE(drovane->terminateAndWait(60000)) << drovane->log().toStdString();
    EXPECT_TRUE(drovane->said("quitting with the vault locked", mark));
}

// 8.4 million empty chunks of an unknown kind after an 8192 by 8192 image with alpha, whose decoders take 385 MiB.
TEST_F(QRImageJourney, AWebPOfMillionsOfChunksIsReadWithinTheBudgetAndCtrlQDoesNotWaitForIt) {
    pasteWebPThenQuitWhileItIsRead(withEmptyChunks(withPlainLosslessAlpha(keptImage("lossy-alpha-8192.webp")),
                                                   QRCode::maxFileBytes, FillerPlace::afterTheImage),
                                   Quit::ctrlQ);
}

// The same image as the first frame of an animation, and 1.7 million frames of one pixel after it.
TEST_F(QRImageJourney, AWebPOfMillionsOfFramesIsReadWithinTheBudgetAndALogoutDoesNotWaitForIt) {
    pasteWebPThenQuitWhileItIsRead(
        asFirstOfManyFrames(withPlainLosslessAlpha(keptImage("lossy-alpha-8192.webp")), QRCode::maxFileBytes),
        Quit::logout);
}

TEST_F(QRImageJourney, FilesThatAreNoImagesAreRefusedAtOnceAndCtrlQQuitsWithTheSheetOpen) {
    const std::filesystem::path files = dir / "files";
    std::filesystem::create_directories(files / "folder.png");
    writeSparse(files / "video.png", size_t(1) << 31);
    ASSERT_EQ(::mkfifo((files / "pipe.png").c_str(), 0644), 0);
    // The file manager's copy: the file's address as text/uri-list.
    const auto copyInFileManager = [&](const char* name) {
        const std::filesystem::path list = dir / (std::string(name) + ".list");
        const QUrl address = QUrl::fromLocalFile(QString::fromStdString((files / name).string()));
        writeBytes(list.string(), asBytes(address.toEncoded().toStdString() + "\r\n"));
        return offerFile(QString::fromStdString(list.string()), "text/uri-list");
    };

    startAtPasteQRImage();
    if (HasFatalFailure()) return;

    // The key's field, a step back, is named by its label as the keyboard lands on it, not by the hint it shows.
    ASSERT_TRUE(press({"shift+Tab"}));
    QString focused;
    EXPECT_TRUE(waitUntil(
        [&] { return (focused = bus->focusedText(drovane->processID())).endsWith("\tAuthenticator key"); }, 60000))
        << focused.toStdString();
    EXPECT_TRUE(focused.contains("text")) << "not a text field: " << focused.toStdString();
    ASSERT_TRUE(press({"Tab"}));

    const size_t before = peakResident(pid_t(drovane->processID()));
    ASSERT_GT(before, 0u);
    ASSERT_TRUE(copyInFileManager("video.png"));
    ASSERT_TRUE(press({"space"}));
    EXPECT_TRUE(shows("This image is too large to read a code from.")) << texts.join('\n').toStdString();
    const size_t grown = peakResident(pid_t(drovane->processID())) - before;
    EXPECT_LE(grown, ImageReader::mostDecodingMemory) << (grown >> 20) << " MiB";
    for (const char* name : {"pipe.png", "folder.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(copyInFileManager(name));
        ASSERT_TRUE(press({"space"}));
        EXPECT_TRUE(shows("That is not an image file.")) << texts.join('\n').toStdString();
        ASSERT_TRUE(copyInFileManager("video.png"));  // the next message shows as a change
        ASSERT_TRUE(press({"space"}));
        EXPECT_TRUE(shows("This image is too large to read a code from.")) << texts.join('\n').toStdString();
    }
    milestone("qr-image-no-image-files");

    // The sheet is open, in front: Ctrl+Q quits, the vault locked on the way.
    const qsizetype mark = drovane->mark();
    ASSERT_TRUE(press({"ctrl+q"}));
    // The bound only ends a program that would not quit.
    EXPECT_TRUE(drovane->waitForExit(60000)) << drovane->log().toStdString();
    EXPECT_TRUE(drovane->said("quitting with the vault locked", mark));
}

}  // namespace
}  // namespace drovane::test
