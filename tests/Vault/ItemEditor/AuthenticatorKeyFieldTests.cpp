// The authenticator key field on a real X server: QR images made by qrencode put on the clipboard by xclip, read
// through Paste QR image or chosen in the file dialog; the preview for typed text; renderings.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <functional>

#include "AppTest.h"
#include "Support/TempDir.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/Theme/Theme.h"
#include "Xclip.h"

namespace drovane::test {
namespace {

using Import = AuthenticatorKeyImport;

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
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                 const QString& message) {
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
        AuthenticatorKeyField field("JBSWY3DPEHPK3PXP", [](const std::optional<TOTP::Label>&) {});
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
        AuthenticatorKeyField field("JBSW", [&](const std::optional<TOTP::Label>& label) {
            ++imports.calls;
            imports.label = label;
        });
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
        AuthenticatorKeyField field("JBSW", {});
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
    auto* field = new AuthenticatorKeyField("JBSW", {}, &window);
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
    AuthenticatorKeyField field({}, {});
    field.show();
    ASSERT_TRUE(offerFile("/dev/null", "UTF8_STRING"));
    field.pasteImage();
    EXPECT_EQ(field.status(), Import::noImage);
    EXPECT_EQ(field.text(), "");
}

TEST(AuthenticatorKeyField, PreviewShowsTheCodeOrAWarning) {
    AuthenticatorKeyField field({}, {});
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

TEST(AuthenticatorKeyField, Renderings) {
    renderBothAppearances(
        "authenticator-key-field",
        [] {
            auto* field = new AuthenticatorKeyField({}, {});
            field->setMinimumWidth(480);
            field->ingest({link.toStdString()});
            return field;
        },
        [](QWidget*, const QImage& picture, const QRect&, bool) { EXPECT_TRUE(showsSomething(picture)); });
    renderBothAppearances("authenticator-key-field-migration", [] {
        auto* field = new AuthenticatorKeyField({}, {});
        field->setMinimumWidth(480);
        field->ingest({"otpauth-migration://offline?data=abc"});
        return field;
    });
}

}  // namespace
}  // namespace drovane::test
