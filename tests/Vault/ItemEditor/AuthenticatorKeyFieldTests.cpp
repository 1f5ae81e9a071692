// The authenticator key field on a real X server: QR images made by qrencode put on the clipboard by xclip, read
// through Paste QR image or chosen in the file dialog, in the background; the preview for typed text; renderings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "AppTest.h"
#include "Auth/DecodingBudget.h"
#include "HeldClipboard.h"
#include "ManualExecutor.h"
#include "Platform/ThreadPoolExecutor.h"
#include "Support/FileContents.h"
#include "Support/ImageFiles.h"
#include "Support/PeakMemory.h"
#include "Support/TempDir.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/Theme/Theme.h"
#include "Xclip.h"

namespace drovane::test {
namespace {

using Import = AuthenticatorKeyImport;

// Reads each image at once, on the calling thread, for the tests that look only at what reading gives.
CallingThreadExecutor immediately;

const QString link = "otpauth://totp/Example:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example";

// A PNG of a QR code holding `payload`.
QString qrPNG(const TempDir& folder, const QString& name, const QString& payload) {
    const QString path = QString::fromStdString((folder.path() / name.toStdString()).string());
    EXPECT_EQ(QProcess::execute("qrencode", {"-o", path, "-s", "6", payload}), 0);
    return path;
}

struct Imports {
    int calls = 0;
    std::optional<TOTP::Label> label;
};

// The Qt warnings printed while `make` runs.
QStringList warningsWhile(const std::function<void()>& make) {
    static QStringList* caught = nullptr;
    QStringList warnings;
    caught = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg) caught->append(message);
        });
    make();
    qInstallMessageHandler(previous);
    caught = nullptr;
    return warnings;
}

// Its monospaced key is set at the theme's size, which is given in pixels: no warning of a point size below zero.
TEST(AuthenticatorKeyField, SetsItsFontsWithoutAWarning) {
    QFont keyFont;
    const QStringList warnings = warningsWhile([&] {
        AuthenticatorKeyField field(
            "JBSWY3DPEHPK3PXP", [](const std::optional<TOTP::Label>&) {}, immediately);
        field.show();
        keyFont = field.input()->field()->font();
    });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(keyFont.pixelSize(), Theme::body().pixelSize());
}

TEST(AuthenticatorKeyField, PastedQRImagesFillTheKeyOrSayWhyNot) {
    TempDir folder;
    struct Case {
        QString payload;
        QString expectedText;
        Import::Status status;
    } cases[] = {
        {link, link, Import::imported},
        {"otpauth-migration://offline?data=CjEKCkhlbGxvId6tvu8", "JBSW", Import::migration},
        {"https://example.com", "JBSW", Import::notAKey},
    };
    for (const auto& c : cases) {
        Imports imports;
        AuthenticatorKeyField field(
            "JBSW",
            [&](const std::optional<TOTP::Label>& label) {
                ++imports.calls;
                imports.label = label;
            },
            immediately);
        field.show();
        const QString png = qrPNG(folder, "code.png", c.payload);
        ASSERT_TRUE(offerFile(png, "image/png"));
        field.pasteImage();
        EXPECT_EQ(field.text(), c.expectedText) << c.payload.toStdString();
        EXPECT_EQ(field.status(), c.status) << c.payload.toStdString();
        EXPECT_FALSE(field.isRevealed());
        if (c.status.good) {
            ASSERT_EQ(imports.calls, 1);
            ASSERT_TRUE(imports.label);
            EXPECT_EQ(imports.label->issuer, "Example");
            EXPECT_EQ(imports.label->account, "ann@example.com");
        } else {
            EXPECT_EQ(imports.calls, 0);
            EXPECT_TRUE(field.statusLabel()->isVisible());
            EXPECT_EQ(field.statusLabel()->text().toStdString(), c.status.text);
        }
    }
}

// A pasted image is read by the QR reader in its own format whatever the clipboard calls it; one the reader does not
// read (a BMP here) is never decoded, and says it held no code.
TEST(AuthenticatorKeyField, PastedImagesAreReadOnlyInTheReadersFormats) {
    TempDir folder;
    const QImage code(qrPNG(folder, "code.png", link));
    ASSERT_FALSE(code.isNull());
    auto saved = [&](const char* format) {
        const QString path = QString::fromStdString((folder.path() / ("code." + std::string(format))).string());
        EXPECT_TRUE(code.save(path, format)) << format;
        return path;
    };
    const struct {
        const char* format;
        QString type;
        Import::Status status;
    } cases[] = {
        {"jpg", "image/jpeg", Import::imported},
        {"jpg", "image/png", Import::imported},  // mislabelled: the reader goes by the bytes
        {"bmp", "image/bmp", Import::noCode},
        {"bmp", "image/png", Import::noCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " as " + c.type.toStdString());
        AuthenticatorKeyField field("JBSW", {}, immediately);
        field.show();
        ASSERT_TRUE(offerFile(saved(c.format), c.type));
        field.pasteImage();
        EXPECT_EQ(field.status().value_or(Import::Status{}).text, c.status.text);
        EXPECT_EQ(field.text().toStdString(), (c.status.good ? link : "JBSW").toStdString());
    }
}

// "Choose image…" opens a window-modal file dialog and returns; the file chosen there fills the key, a cancelled one
// changes nothing.
TEST(AuthenticatorKeyField, ChosenImageFileFillsTheKey) {
    TempDir folder;
    const QString png = qrPNG(folder, "code.png", link);
    QWidget window;
    auto* field = new AuthenticatorKeyField("JBSW", {}, immediately, &window);
    window.show();
    auto openDialog = [&]() -> QFileDialog* {
        field->chooseImage();
        QFileDialog* dialog = window.findChild<QFileDialog*>();
        if (dialog) EXPECT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        return dialog;
    };

    QPointer<QFileDialog> cancelled = openDialog();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->windowModality(), Qt::WindowModal);
    cancelled->reject();
    EXPECT_TRUE(waitUntil([&] { return cancelled.isNull(); }));
    EXPECT_EQ(field->text(), "JBSW");

    QFileDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->selectFile(png);
    static_cast<QDialog*>(dialog)->accept();  // as "Read QR code" does
    EXPECT_EQ(field->text(), link);
    EXPECT_EQ(field->status(), Import::imported);
}

TEST(AuthenticatorKeyField, TextOnTheClipboardIsNoImage) {
    AuthenticatorKeyField field({}, {}, immediately);
    field.show();
    ASSERT_TRUE(offerFile("/dev/null", "UTF8_STRING"));
    field.pasteImage();
    EXPECT_EQ(field.status(), Import::noImage);
    EXPECT_EQ(field.text(), "");
}

TEST(AuthenticatorKeyField, PreviewShowsTheCodeOrAWarning) {
    AuthenticatorKeyField field({}, {}, immediately);
    field.show();
    field.setText(" JBSWY3DPEHPK3PXP ");
    EXPECT_TRUE(field.codeLabel()->isVisible());
    EXPECT_EQ(field.codeLabel()->text().size(), 7);  // "123 456"
    EXPECT_FALSE(field.invalidLabel()->isVisible());
    field.setText("JBSWY3DPEHPK3PX1");
    EXPECT_FALSE(field.codeLabel()->isVisible());
    EXPECT_TRUE(field.invalidLabel()->isVisible());
    field.setText("  ");
    EXPECT_FALSE(field.codeLabel()->isVisible());
    EXPECT_FALSE(field.invalidLabel()->isVisible());
}

// An image is read in the background: the field says so and keeps its text meanwhile. A second image pasted
// before the first is read takes its place: the first one's result, arriving first, is dropped.
TEST(AuthenticatorKeyField, ReadsInTheBackgroundAndASecondPasteReplacesTheFirst) {
    TempDir folder;
    const QString first = "otpauth://totp/First:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=First";
    const QString second = "otpauth://totp/Second:bob@example.com?secret=GEZDGNBVGY3TQOJQ&issuer=Second";
    ManualExecutor background;
    int imports = 0;
    AuthenticatorKeyField field(
        "JBSW", [&](const std::optional<TOTP::Label>&) { ++imports; }, background);
    field.show();

    ASSERT_TRUE(offerFile(qrPNG(folder, "first.png", first), "image/png"));
    field.pasteImage();
    EXPECT_TRUE(field.isReading());
    EXPECT_EQ(field.status(), Import::reading);
    EXPECT_TRUE(field.statusLabel()->isVisible());
    EXPECT_EQ(field.statusLabel()->text().toStdString(), Import::reading.text);
    EXPECT_EQ(field.text(), "JBSW");
    background.runWork();  // the first image is read; its result waits for the main thread

    ASSERT_TRUE(offerFile(qrPNG(folder, "second.png", second), "image/png"));
    field.pasteImage();
    background.deliver();
    EXPECT_EQ(field.text(), "JBSW") << "the first image's result is dropped";
    EXPECT_TRUE(field.isReading());
    EXPECT_EQ(imports, 0);

    background.runAll();
    EXPECT_FALSE(field.isReading());
    EXPECT_EQ(field.text(), second);
    EXPECT_EQ(field.status(), Import::imported);
    EXPECT_EQ(imports, 1);
}

// Runs the oldest waiting job's work while this test holds the decoding budget: true when it ends without
// decoding (a decode would wait for the budget), that is, when its image was cancelled before it ran.
testing::AssertionResult endsWithoutDecoding(ManualExecutor& background) {
    std::optional<ImageReader::DecodingBudget::Hold> held = ImageReader::DecodingBudget::process().take({});
    if (!held) return testing::AssertionFailure() << "the budget could not be taken";
    std::future<void> work = std::async(std::launch::async, [&] { background.runWork(); });
    // The bound only ends a test that would otherwise wait for good.
    const bool ended = work.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    held.reset();
    work.get();
    if (!ended) return testing::AssertionFailure() << "the work waited to decode its image";
    return testing::AssertionSuccess();
}

// A newer image cancels the one being read: that one's work stops (here before it decodes anything) and its result
// is dropped, while the newer one is read.
TEST(AuthenticatorKeyField, ANewerImageCancelsTheOlderOnesWork) {
    TempDir folder;
    const QString second = "otpauth://totp/Second:bob@example.com?secret=GEZDGNBVGY3TQOJQ&issuer=Second";
    ManualExecutor background;
    AuthenticatorKeyField field("JBSW", {}, background);
    field.show();
    ASSERT_TRUE(offerFile(qrPNG(folder, "first.png", link), "image/png"));
    field.pasteImage();
    ASSERT_TRUE(offerFile(qrPNG(folder, "second.png", second), "image/png"));
    field.pasteImage();
    ASSERT_EQ(background.waiting(), 2u);
    EXPECT_TRUE(endsWithoutDecoding(background));
    background.runAll();
    EXPECT_EQ(field.text(), second);
    EXPECT_EQ(field.status(), Import::imported);
}

// A field that goes (its sheet closed) while an image is read takes no result and stops the read; one that says
// there is no image on the clipboard, or is typed into, cancels the image it was reading.
TEST(AuthenticatorKeyField, AResultNeverLandsAfterTheFieldWentOrWasGivenSomethingNewer) {
    TempDir folder;
    ASSERT_TRUE(offerFile(qrPNG(folder, "code.png", link), "image/png"));
    ManualExecutor background;
    int imports = 0;
    auto* closed = new AuthenticatorKeyField(
        {}, [&](const std::optional<TOTP::Label>&) { ++imports; }, background);
    closed->pasteImage();
    delete closed;
    EXPECT_TRUE(endsWithoutDecoding(background));
    background.runAll();
    EXPECT_EQ(imports, 0);

    AuthenticatorKeyField typed({}, {}, background);
    typed.show();
    typed.pasteImage();
    emit typed.input()->field()->textEdited("JBSWY3DPEHPK3PXP");  // what a key press in the line edit sends
    EXPECT_FALSE(typed.isReading());
    EXPECT_TRUE(endsWithoutDecoding(background));
    background.runAll();
    EXPECT_EQ(typed.text(), "");
    EXPECT_EQ(typed.status(), std::nullopt);

    AuthenticatorKeyField emptied({}, {}, background);
    emptied.show();
    emptied.pasteImage();
    ASSERT_TRUE(offerFile("/dev/null", "UTF8_STRING"));
    emptied.pasteImage();
    EXPECT_TRUE(endsWithoutDecoding(background));
    background.runAll();
    EXPECT_EQ(emptied.status(), Import::noImage);
    EXPECT_EQ(emptied.text(), "");
}

// Eight large photos pasted one after another, as fast as the clipboard serves them, then a small code, on an
// executor of as many threads as images: the field stays answering (each paste returns at once and says it reads),
// each newer image stops the older one's decode, only one decode holds the memory at a time, and the last image's
// key is read. The photo is a progressive JPEG whose coefficients alone take some 200 MiB: read at once, a few of
// them would pass the bound.
TEST(AuthenticatorKeyField, ABurstOfLargePastesDecodesOneAtATimeWithinTheBound) {
    TempDir folder;
    const QImage drawn(qrPNG(folder, "code.png", link));
    ASSERT_FALSE(drawn.isNull());
    const QImage rgba = drawn.convertToFormat(QImage::Format_RGBA8888);
    QRCode::Image code{rgba.width(), rgba.height(), Bytes(rgba.constBits(), rgba.constBits() + rgba.sizeInBytes())};
    const std::string photo = (folder / "photo.jpg").string();
    writeBytes(photo,
               encodeLargeJPEG({10240, 10240, code, 8000, 8000}, {.colours = JPEGColours::grey, .progressive = true}));
    const QString last = "otpauth://totp/Last:bob@example.com?secret=GEZDGNBVGY3TQOJQ&issuer=Last";
    const QString small = qrPNG(folder, "last.png", last);

    ThreadPoolExecutor pool(9);
    AuthenticatorKeyField field("JBSW", {}, pool);
    field.show();
    restartPeak();
    const size_t before = peakResident();
    for (int paste = 0; paste < 8; ++paste) {
        ASSERT_TRUE(offerFile(QString::fromStdString(photo), "image/jpeg"));
        field.pasteImage();
        EXPECT_EQ(field.status(), Import::reading);
    }
    ASSERT_TRUE(offerFile(small, "image/png"));
    field.pasteImage();
    ASSERT_TRUE(waitUntil([&] { return !field.isReading(); }, 300000));
    EXPECT_EQ(field.text(), last);
    EXPECT_EQ(field.status(), Import::imported);
    const size_t grown = peakResident() - before;
    EXPECT_LE(grown, ImageReader::mostDecodingMemory) << (grown >> 20) << " MiB";
}

// A file declaring more pixels than can be read says so in its own words, not as one without a code, however it is
// too large (17 by 15,790,321 is 2^28 + 1 pixels, a side libpng refuses on its own).
TEST(AuthenticatorKeyField, AnImageTooLargeToReadSaysSo) {
    TempDir folder;
    const QString png = qrPNG(folder, "code.png", link);
    const std::string path = (folder / "huge.png").string();
    AuthenticatorKeyField field("JBSW", {}, immediately);
    field.show();
    for (const auto& [width, height] : {std::pair{30'000u, 30'000u}, {17u, 15'790'321u}, {15'790'321u, 17u}}) {
        SCOPED_TRACE(std::to_string(width) + " by " + std::to_string(height));
        writeBytes(path, withDeclaredSize(readBytes(png.toStdString()), width, height));
        field.ingestFile(QString::fromStdString(path));
        EXPECT_EQ(field.status(), Import::tooLarge);
        EXPECT_EQ(field.statusLabel()->text(), "This image is too large to read a code from.");
        EXPECT_EQ(field.text(), "JBSW");
    }
}

// A pipe, a folder, a device or a link to one is never read (a pipe would hold the reader, and a quit, for as long
// as nothing writes to it; /dev/zero never ends), and the field says why.
TEST(AuthenticatorKeyField, SaysAPipeAFolderOrADeviceIsNotAnImageFile) {
    TempDir folder;
    const std::string pipe = (folder / "code.png").string(), link = (folder / "zero.png").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", link);
    AuthenticatorKeyField field("JBSW", {}, immediately);
    field.show();
    for (const std::string& path : {pipe, folder.path().string(), std::string("/dev/zero"), link}) {
        SCOPED_TRACE(path);
        field.ingestFile(QString::fromStdString(path));
        EXPECT_FALSE(field.isReading());
        EXPECT_EQ(field.status(), Import::notAFile);
        EXPECT_TRUE(field.statusLabel()->isVisible());
        EXPECT_EQ(field.statusLabel()->text(), "That is not an image file.");
        EXPECT_EQ(field.text(), "JBSW");
    }
}

// A file of any size given as an image, chosen, pasted or dropped: one past the bound (a sparse file of 2 GiB, as a
// video dropped by mistake) is too large at once, unread, and the process's memory does not grow by it.
TEST(AuthenticatorKeyField, AFileTooLargeToBeAnImageIsRefusedUnread) {
    TempDir folder;
    const std::string video = (folder / "video.png").string();
    writeSparse(video, size_t(1) << 31);
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(video));
    const std::string list = (folder / "list").string();
    writeBytes(list, asBytes(address.toEncoded().toStdString() + "\r\n"));
    ThreadPoolExecutor reader(1);
    const std::pair<const char*, std::function<void(AuthenticatorKeyField&)>> ways[] = {
        {"chosen", [&](AuthenticatorKeyField& field) { field.ingestFile(QString::fromStdString(video)); }},
        {"pasted",
         [&](AuthenticatorKeyField& field) {
             ASSERT_TRUE(offerFile(QString::fromStdString(list), "text/uri-list"));
             field.pasteImage();
         }},
        {"dropped",
         [&](AuthenticatorKeyField& field) {
             QMimeData dropped;
             dropped.setUrls({address});
             // Entered first: Qt hands a drop to the widget that took the drag.
             QDragEnterEvent enter(field.rect().center(), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&field, &enter);
             ASSERT_TRUE(enter.isAccepted());
             QDropEvent drop(QPointF(field.rect().center()), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&field, &drop);
             ASSERT_TRUE(field.isReading());
         }},
    };
    for (const auto& [way, give] : ways) {
        SCOPED_TRACE(way);
        AuthenticatorKeyField field("JBSW", {}, reader);
        field.show();
        restartPeak();
        const size_t before = peakResident();
        give(field);
        ASSERT_TRUE(waitUntil([&] { return !field.isReading(); }));
        EXPECT_EQ(field.status(), Import::tooLarge);
        EXPECT_EQ(field.text(), "JBSW");
        const size_t grown = peakResident() - before;
        EXPECT_LT(grown, size_t(64) << 20) << (grown >> 20) << " MiB";
    }
}

// The clipboard's owner takes its time: the window goes on answering meanwhile (the field says it reads, and events
// are handled while the owner has asked nothing back), and the image is read once the owner answers.
TEST(AuthenticatorKeyField, TheWindowAnswersWhileTheClipboardsOwnerTakesItsTime) {
    TempDir folder;
    QFile code(qrPNG(folder, "code.png", link));
    ASSERT_TRUE(code.open(QIODevice::ReadOnly));
    HeldClipboard owner("image/png", code.readAll());
    ASSERT_TRUE(owner.owns());
    ThreadPoolExecutor reader(1);
    AuthenticatorKeyField field("JBSW", {}, reader);
    field.show();
    field.pasteImage();
    EXPECT_TRUE(field.isReading());
    EXPECT_EQ(field.status(), Import::reading);
    bool handled = false;
    QTimer::singleShot(0, &field, [&] { handled = true; });
    // Asked, and not answered: the window handles its events all the same.
    ASSERT_TRUE(waitUntil([&] { return handled && owner.requests() >= 1; }));
    EXPECT_TRUE(field.isReading());
    owner.answer();
    ASSERT_TRUE(waitUntil([&] { return !field.isReading(); }));
    EXPECT_EQ(field.text(), link);
    EXPECT_EQ(field.status(), Import::imported);
}

// The owner answers each request late, with what it holds then: the person pastes an image, types over the key (which
// calls the paste off) and pastes again. The answer to the first paste comes while the second waits, to a window with
// the id of the first's (X gives a closed connection's ids out again): the first's image is not read for the second,
// whose own answer is.
TEST(AuthenticatorKeyField, ALateAnswerToAPasteCalledOffNeverLandsInTheNext) {
    const QString secondLink = "otpauth://totp/Second:ann@example.com?secret=GEZDGNBVGY3TQOJQ&issuer=Second";
    TempDir folder;
    QFile first(qrPNG(folder, "first.png", link)), second(qrPNG(folder, "second.png", secondLink));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    HeldClipboard owner("image/png", QByteArray("held"), HeldClipboard::Holding::onlyData);
    ASSERT_TRUE(owner.owns());
    ThreadPoolExecutor reader(1);
    AuthenticatorKeyField field({}, {}, reader);
    field.show();

    field.pasteImage();
    ASSERT_TRUE(waitUntil([&] { return owner.requests() == 2; }));  // its types, then its image, held
    QTest::keyClicks(field.input()->field(), "J");
    EXPECT_FALSE(field.isReading());
    field.pasteImage();
    ASSERT_TRUE(waitUntil([&] { return owner.requests() == 4; }));
    const std::vector<uint64_t> windows = owner.requestors();
    ASSERT_EQ(windows[1], windows[3]) << "the X server gave the second paste's window another id";
    owner.answerOldest(first.readAll());
    ASSERT_TRUE(waitUntil([&] { return owner.answersDeleted() == 1; }));
    owner.answerOldest(second.readAll());
    ASSERT_TRUE(waitUntil([&] { return !field.isReading(); }));
    EXPECT_EQ(field.status(), Import::imported);
    EXPECT_EQ(field.text(), secondLink);
}

// What was not read says so, never that the image held no code: a clipboard whose owner ends before it has sent the
// image it offers (having answered nothing, or only what it offers), and a file that cannot be read (gone, or not
// readable to its end, as /proc/self/mem is).
TEST(AuthenticatorKeyField, SaysWhyAnImageWasNotRead) {
    ThreadPoolExecutor reader(1);
    for (HeldClipboard::Holding holding : {HeldClipboard::Holding::everything, HeldClipboard::Holding::onlyData}) {
        SCOPED_TRACE(holding == HeldClipboard::Holding::everything ? "answers nothing" : "answers what it offers");
        AuthenticatorKeyField field("JBSW", {}, reader);
        field.show();
        auto owner = std::make_unique<HeldClipboard>("image/png", QByteArray(100, 'x'), holding);
        ASSERT_TRUE(owner->owns());
        field.pasteImage();
        ASSERT_TRUE(
            waitUntil([&] { return owner->requests() == (holding == HeldClipboard::Holding::onlyData ? 2 : 1); }));
        owner.reset();  // the program ends
        ASSERT_TRUE(waitUntil([&] { return !field.isReading(); }));
        EXPECT_EQ(field.status(), Import::ownerSilent);
        EXPECT_EQ(field.statusLabel()->text(), "The clipboard's owner did not send the image.");
        EXPECT_EQ(field.text(), "JBSW");
    }
    TempDir folder;
    for (const std::string& path : {(folder / "gone.png").string(), std::string("/proc/self/mem")}) {
        SCOPED_TRACE(path);
        AuthenticatorKeyField field("JBSW", {}, reader);
        field.show();
        field.ingestFile(QString::fromStdString(path));
        ASSERT_TRUE(waitUntil([&] { return !field.isReading(); }));
        EXPECT_EQ(field.status(), Import::unreadable);
        EXPECT_TRUE(field.statusLabel()->isVisible());
        EXPECT_EQ(field.statusLabel()->text(), "That file could not be read.");
    }
}

TEST(AuthenticatorKeyField, Renderings) {
    renderBothAppearances(
        "authenticator-key-field",
        [] {
            auto* field = new AuthenticatorKeyField({}, {}, immediately);
            field->setMinimumWidth(480);
            field->ingest(readingOf({link.toStdString()}));
            return field;
        },
        [](QWidget*, const QImage& picture, const QRect&, bool) { EXPECT_TRUE(showsSomething(picture)); });
    renderBothAppearances("authenticator-key-field-migration", [] {
        auto* field = new AuthenticatorKeyField({}, {}, immediately);
        field->setMinimumWidth(480);
        field->ingest(readingOf({"otpauth-migration://offline?data=abc"}));
        return field;
    });
    // While an image is read, and once one proved too large.
    TempDir folder;
    const QString png = qrPNG(folder, "code.png", link);
    ManualExecutor background;
    renderBothAppearances(
        "authenticator-key-field-reading",
        [&] {
            auto* field = new AuthenticatorKeyField({}, {}, background);
            field->setMinimumWidth(480);
            field->ingestFile(png);
            return field;
        },
        [](QWidget* content, const QImage&, const QRect&, bool) {
            auto* field = static_cast<AuthenticatorKeyField*>(content);
            EXPECT_TRUE(field->isReading());
            EXPECT_TRUE(showsAllText(field->statusLabel()));
        });
    background.runAll();
    // A file dragged over the key's line edit: the whole field takes it, framed in the accent colour.
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(png)});
    dragged.setText(png);
    renderBothAppearances(
        "authenticator-key-field-dropping",
        [&] {
            // In a form, as in the sheet: the frame is drawn on the holder, a little outside the field.
            auto* holder = new QWidget;
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(12, 12, 12, 12);
            auto* field = new AuthenticatorKeyField({}, {}, immediately);
            field->setMinimumWidth(480);
            layout->addWidget(field);
            holder->adjustSize();
            QLineEdit* line = field->input()->field();
            QDragEnterEvent enter(line->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(line, &enter);
            EXPECT_TRUE(enter.isAccepted());
            return holder;
        },
        [](QWidget* content, const QImage& picture, const QRect& area, bool) {
            auto* field = content->findChild<AuthenticatorKeyField*>();
            const QRect around = field->geometry().translated(area.topLeft());
            const QColor accent = Theme::accentColor();
            const auto isAccent = [&](QPoint at) {
                const QColor colour = picture.pixelColor(at);
                return std::abs(colour.red() - accent.red()) + std::abs(colour.green() - accent.green()) +
                           std::abs(colour.blue() - accent.blue()) <
                       48;
            };
            // Six pixels above the field and left of it: clear of the title and the line edit's border.
            EXPECT_TRUE(isAccent({around.center().x(), around.top() - 6})) << "no frame above the field";
            EXPECT_TRUE(isAccent({around.left() - 6, around.center().y()})) << "no frame left of the field";
            EXPECT_FALSE(isAccent({around.left(), around.center().y()})) << "the frame touches the title";
            EXPECT_TRUE(field->input()->text().isEmpty());
        });
    renderBothAppearances(
        "authenticator-key-field-not-a-file",
        [&] {
            auto* field = new AuthenticatorKeyField({}, {}, immediately);
            field->setMinimumWidth(480);
            field->ingestFile(QString::fromStdString(folder.path().string()));
            return field;
        },
        [](QWidget* content, const QImage&, const QRect&, bool) {
            auto* field = static_cast<AuthenticatorKeyField*>(content);
            EXPECT_EQ(field->status(), Import::notAFile);
            EXPECT_TRUE(showsAllText(field->statusLabel()));
        });
    // A file that could not be read, and a clipboard whose owner ended before it sent its image.
    renderBothAppearances("authenticator-key-field-unreadable", [] {
        auto* field = new AuthenticatorKeyField({}, {}, immediately);
        field->setMinimumWidth(480);
        field->ingestFile("/proc/self/mem");
        return field;
    });
    ThreadPoolExecutor fetcher(1);
    renderBothAppearances(
        "authenticator-key-field-owner-silent",
        [&] {
            auto* field = new AuthenticatorKeyField({}, {}, fetcher);
            field->setMinimumWidth(480);
            auto owner = std::make_unique<HeldClipboard>("image/png", QByteArray(100, 'x'));
            field->pasteImage();
            EXPECT_TRUE(waitUntil([&] { return owner->requests() == 1; }));
            owner.reset();
            EXPECT_TRUE(waitUntil([&] { return !field->isReading(); }));
            return field;
        },
        [](QWidget* content, const QImage&, const QRect&, bool) {
            auto* field = static_cast<AuthenticatorKeyField*>(content);
            EXPECT_EQ(field->status(), Import::ownerSilent);
            EXPECT_TRUE(showsAllText(field->statusLabel()));
        });
    renderBothAppearances("authenticator-key-field-too-large", [] {
        auto* field = new AuthenticatorKeyField({}, {}, immediately);
        field->setMinimumWidth(480);
        QRCode::Reading tooLarge;
        tooLarge.tooLarge = true;
        field->ingest(tooLarge);
        return field;
    });
}

}  // namespace
}  // namespace drovane::test
