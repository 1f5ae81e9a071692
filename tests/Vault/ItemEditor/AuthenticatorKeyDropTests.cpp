// Files dropped on the authenticator key field from another program through the X server, as a file manager drops
// them: a real drag (XDND), started by a press in that program's window (drovane-file-drag), carried by the pointer
// and let go on the key's line edit, offering the file's address and its path as text. The file is read as an
// image and its path never typed; text alone dropped there is still typed. The drops are the program's: X11Drops
// hands them over unread, the field and TextPastes fetch their data in the background, from a Qt program that
// serves only requests at its drop's time.
//
// Image data dropped from a drag that speaks XDND to the window (DragSource) is read in the background too; one that
// sends nothing, a trickle or a gigabyte holds neither the window nor the field, and typing over the key calls its
// read off.

#include <gtest/gtest.h>

#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include "AppTest.h"
#include "DesktopInput.h"
#include "DragSource.h"
#include "Platform/ThreadPoolExecutor.h"
#include "Platform/X11Drops.h"
#include "Session/Executor.h"
#include "Support/TempDir.h"
#include "TextFieldProcess.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Inputs/TextPastes.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"

namespace drovane::test {
namespace {

using Import = AuthenticatorKeyImport;

const QString link = "otpauth://totp/Example:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example";

// Counts the drags that reach a widget, whoever takes them.
class DragWatch : public QObject {
  public:
    explicit DragWatch(QWidget* widget) { widget->installEventFilter(this); }
    int moves = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) ++moves;
        return false;
    }
};

// A press in `source`'s window, the pointer carried in steps to `target`'s middle until the drag has reached it
// twice (so that the dragging program has had the answer to the first), and let go there.
testing::AssertionResult dropFrom(const TextFieldProcess& source, QWidget* target) {
    const QString window = QString::number(source.window());
    if (!xdotool({"mousemove", "--window", window, "60", "60"}) || !xdotool({"mousedown", "1"}))
        return testing::AssertionFailure() << "xdotool failed";
    DragWatch watch(target);
    const QPoint end = screenPoint(target);
    const QPoint start = QCursor::pos();
    for (int step = 1; step <= 8; ++step)
        if (!pointAt(start + (end - start) * step / 8))
            return testing::AssertionFailure() << "the pointer did not move";
    if (!waitUntil([&] { return watch.moves > 0; })) return testing::AssertionFailure() << "no drag reached the field";
    const int seen = watch.moves;
    if (!pointAt(end + QPoint(2, 0)) || !waitUntil([&] { return watch.moves > seen; }))
        return testing::AssertionFailure() << "the drag stopped moving over the field";
    if (!xdotool({"mouseup", "1"})) return testing::AssertionFailure() << "xdotool failed";
    return testing::AssertionSuccess();
}

// The field in a window of its own, at a place apart from the dragging program's window, and what takes the drops.
struct KeyWindow {
    ThreadPoolExecutor reader{1};
    ThreadPoolExecutor fetcher{1};
    TextPastes pastes{fetcher};
    X11Drops drops;
    QWidget window;
    AuthenticatorKeyField* field = new AuthenticatorKeyField({}, {}, reader);

    KeyWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addStretch();
        window.move(520, 360);
    }
};

TEST(AuthenticatorKeyDrop, AFileDroppedOnTheKeyIsReadAsAnImageAndNeverTyped) {
    TempDir folder;
    const QString png = QString::fromStdString((folder / "code.png").string());
    ASSERT_EQ(QProcess::execute("qrencode", {"-o", png, "-s", "6", link}), 0);
    KeyWindow keys;
    ASSERT_TRUE(showForReal(&keys.window, QSize(640, 240)));
    TextFieldProcess source(QStringLiteral(DROVANE_FILE_DRAG_PROGRAM), {"Files", png});
    ASSERT_TRUE(source.isReady());
    ASSERT_TRUE(xdotool({"windowmove", "--sync", QString::number(source.window()), "20", "20"}));
    QLineEdit* line = keys.field->input()->field();
    ASSERT_TRUE(reachableByClick(line));

    ASSERT_TRUE(dropFrom(source, line));
    ASSERT_TRUE(waitUntil([&] { return keys.field->status() == Import::imported; }))
        << "the field says " << keys.field->status().value_or(Import::Status{}).text << " and holds "
        << line->text().toStdString();
    EXPECT_EQ(keys.field->text(), link);
    EXPECT_FALSE(keys.field->text().contains(png));
}

// Text dropped on the key, with no file or image, is typed there as into any field.
TEST(AuthenticatorKeyDrop, TextAloneDroppedOnTheKeyIsTyped) {
    KeyWindow keys;
    ASSERT_TRUE(showForReal(&keys.window, QSize(640, 240)));
    TextFieldProcess source(QStringLiteral(DROVANE_FILE_DRAG_PROGRAM), {"Text", "JBSWY3DPEHPK3PXP", "text"});
    ASSERT_TRUE(source.isReady());
    ASSERT_TRUE(xdotool({"windowmove", "--sync", QString::number(source.window()), "20", "20"}));
    QLineEdit* line = keys.field->input()->field();
    ASSERT_TRUE(reachableByClick(line));

    ASSERT_TRUE(dropFrom(source, line));
    ASSERT_TRUE(waitUntil([&] { return keys.field->text() == "JBSWY3DPEHPK3PXP"; })) << line->text().toStdString();
    EXPECT_FALSE(keys.field->isReading());
    EXPECT_EQ(keys.field->status(), std::nullopt);
}

// `source`'s drag moved over the key's line edit until the window answers, then dropped there.
testing::AssertionResult dropOnTheKey(DragSource& source, const KeyWindow& keys) {
    QLineEdit* line = keys.field->input()->field();
    source.dragTo(keys.window.winId(), screenPoint(line));
    if (!waitUntil([&] { return source.answer() != DragSource::Answer::none; }))
        return testing::AssertionFailure() << "the window did not answer the drag";
    if (source.answer() != DragSource::Answer::accepted) return testing::AssertionFailure() << "the field refused it";
    source.drop();
    return testing::AssertionSuccess();
}

TEST(AuthenticatorKeyDrop, ImageDataDroppedIsReadInTheBackground) {
    TempDir folder;
    const QString png = QString::fromStdString((folder / "code.png").string());
    ASSERT_EQ(QProcess::execute("qrencode", {"-o", png, "-s", "6", link}), 0);
    QFile code(png);
    ASSERT_TRUE(code.open(QIODevice::ReadOnly));
    KeyWindow keys;
    ASSERT_TRUE(showForReal(&keys.window, QSize(640, 240)));
    DragSource source({{"image/png"}, code.readAll()});
    ASSERT_TRUE(dropOnTheKey(source, keys));
    ASSERT_TRUE(waitUntil([&] { return source.finished(); }));
    EXPECT_TRUE(source.taken());
    ASSERT_TRUE(waitUntil([&] { return !keys.field->isReading(); }));
    EXPECT_EQ(keys.field->status(), Import::imported);
    EXPECT_EQ(keys.field->text(), link);
    EXPECT_EQ(source.requestsBeforeDrop(), 0);
    EXPECT_EQ(source.requestsAtOtherTimes(), 0);
}

// A source that never sends, trickles a byte a second, or announces a gigabyte: the window goes on answering, the
// field says it reads (or, for the gigabyte, at once that the image is too large), typing over the key calls the read
// off, its X connection given back, and the source hears the drop was not taken. Left to wait, a source that sends
// nothing is said to have sent nothing.
TEST(AuthenticatorKeyDrop, AHostileSourceHoldsNeitherTheWindowNorTheField) {
    const struct {
        const char* what;
        DragSource::Sending sending;
        bool typeOver;
        std::optional<Import::Status> status;
    } cases[] = {
        {"announces a gigabyte", DragSource::Sending::gigabyteAnnounced, false, Import::tooLarge},
        {"never sends, the key typed over", DragSource::Sending::never, true, std::nullopt},
        {"trickles, the key typed over", DragSource::Sending::trickle, true, std::nullopt},
        {"never sends, left to wait", DragSource::Sending::never, false, Import::sourceSilent},
    };
    KeyWindow keys;
    ASSERT_TRUE(showForReal(&keys.window, QSize(640, 240)));
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        keys.field->setText({});
        DragSource source({{"image/png"}, QByteArray(1000, 'x'), hostile.sending});
        ASSERT_TRUE(dropOnTheKey(source, keys));
        ASSERT_TRUE(waitUntil([&] { return source.requests() == 1; }));
        bool handled = false;
        QTimer::singleShot(0, keys.field, [&] { handled = true; });
        ASSERT_TRUE(waitUntil([&] { return handled; }));
        if (hostile.typeOver) {
            EXPECT_TRUE(keys.field->isReading());
            ASSERT_TRUE(click(keys.field->input()->field()));
            ASSERT_TRUE(typeText("J"));
            EXPECT_FALSE(keys.field->isReading());
            EXPECT_TRUE(waitUntil([&] { return source.requestorsOpen() == 0; }));
        }
        ASSERT_TRUE(waitUntil([&] { return source.finished(); }));
        EXPECT_FALSE(source.taken());
        ASSERT_TRUE(waitUntil([&] { return !keys.field->isReading(); }));
        EXPECT_EQ(keys.field->status(), hostile.status);
        EXPECT_EQ(keys.field->text(), hostile.typeOver ? "J" : "");
    }
}

}  // namespace
}  // namespace drovane::test
