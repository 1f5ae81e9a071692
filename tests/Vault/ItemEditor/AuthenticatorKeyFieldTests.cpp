// The authenticator key field on a real X server: QR images made by qrencode put on the clipboard by xclip, read
// through Paste QR image or chosen in the file dialog, in the background; the preview for typed text; renderings.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <functional>

#include "AppTest.h"
#include "ManualExecutor.h"
#include "Support/FileContents.h"
#include "Support/ImageFiles.h"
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

// A field that goes (its sheet closed) while an image is read takes no result; one that says there is no image on
// the clipboard, or is typed into, drops the image it was reading.
TEST(AuthenticatorKeyField, AResultNeverLandsAfterTheFieldWentOrWasGivenSomethingNewer) {
    TempDir folder;
    ASSERT_TRUE(offerFile(qrPNG(folder, "code.png", link), "image/png"));
    ManualExecutor background;
    int imports = 0;
    auto* closed = new AuthenticatorKeyField(
        {}, [&](const std::optional<TOTP::Label>&) { ++imports; }, background);
    closed->pasteImage();
    delete closed;
    background.runAll();
    EXPECT_EQ(imports, 0);

    AuthenticatorKeyField typed({}, {}, background);
    typed.show();
    typed.pasteImage();
    emit typed.input()->field()->textEdited("JBSWY3DPEHPK3PXP");  // what a key press in the line edit sends
    EXPECT_FALSE(typed.isReading());
    background.runAll();
    EXPECT_EQ(typed.text(), "");
    EXPECT_EQ(typed.status(), std::nullopt);

    AuthenticatorKeyField emptied({}, {}, background);
    emptied.show();
    emptied.pasteImage();
    ASSERT_TRUE(offerFile("/dev/null", "UTF8_STRING"));
    emptied.pasteImage();
    background.runAll();
    EXPECT_EQ(emptied.status(), Import::noImage);
    EXPECT_EQ(emptied.text(), "");
}

// A file declaring more pixels than can be read says so in its own words, not as one without a code; one that
// cannot be opened changes nothing.
TEST(AuthenticatorKeyField, AnImageTooLargeToReadSaysSo) {
    TempDir folder;
    const QString png = qrPNG(folder, "code.png", link);
    const Bytes huge = withDeclaredSize(readBytes(png.toStdString()), 30'000, 30'000);
    const std::string path = (folder / "huge.png").string();
    writeBytes(path, huge);
    AuthenticatorKeyField field("JBSW", {}, immediately);
    field.show();
    field.ingestFile(QString::fromStdString(path));
    EXPECT_EQ(field.status(), Import::tooLarge);
    EXPECT_EQ(field.statusLabel()->text(), "This image is too large to read a code from.");
    EXPECT_EQ(field.text(), "JBSW");
    // A file that cannot be opened changes nothing.
    field.ingestFile(QString::fromStdString((folder / "missing.png").string()));
    EXPECT_FALSE(field.isReading());
    EXPECT_EQ(field.status(), Import::tooLarge);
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
