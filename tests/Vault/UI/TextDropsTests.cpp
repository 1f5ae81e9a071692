// Text dropped on the program's fields from another program, whose drag (DragSource) speaks XDND to the window
// through a real X server, under openbox: X11Drops hands the drop over unread and TextPastes fetches its text in the
// background. The text goes where it was dropped, nothing is asked of the source while its drag moves, the source is
// asked at its drop's time and told when the drop is over; a source that sends nothing, a trickle or a gigabyte holds
// neither the window nor the field, the person moving on calls the drop off, and what went wrong is said.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <chrono>
#include <functional>

#include "AppTest.h"
#include "DesktopInput.h"
#include "DragSource.h"
#include "Platform/ThreadPoolExecutor.h"
#include "Platform/X11Drops.h"
#include "Platform/X11SelectionReader.h"
#include "ThreadNames.h"
#include "UI/Inputs/TextPastes.h"
#include "UI/Tips/ToolTips.h"

namespace drovane::test {
namespace {

// A window of the three kinds of field, on screen for real.
struct Fields {
    QWidget window;
    QLineEdit* line = new QLineEdit;
    QTextEdit* text = new QTextEdit;
    QPlainTextEdit* plain = new QPlainTextEdit;

    Fields() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* field : all()) layout->addWidget(field);
    }
    std::vector<QWidget*> all() const { return {line, text, plain}; }
};

QString textOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(field)) return text->toPlainText();
    return static_cast<QPlainTextEdit*>(field)->toPlainText();
}

void setText(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->setText(text);
    if (auto* edit = qobject_cast<QTextEdit*>(field)) return edit->setPlainText(text);
    static_cast<QPlainTextEdit*>(field)->setPlainText(text);
}

// Where drags land on `field`: its viewport for a text edit.
QWidget* dropTarget(QWidget* field) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field)) return area->viewport();
    return field;
}

// A point before the first character.
const QPoint atTheStart(3, 8);

// `source`'s drag moved over `point` of `field` until the window answers, then dropped there.
testing::AssertionResult dropOn(DragSource& source, QWidget* field, QPoint point = atTheStart) {
    QWidget* target = dropTarget(field);
    source.dragTo(target->window()->winId(), screenPoint(target, point));
    if (!waitUntil([&] { return source.answer() != DragSource::Answer::none; }))
        return testing::AssertionFailure() << "the window did not answer the drag";
    if (source.answer() != DragSource::Answer::accepted) return testing::AssertionFailure() << "the field refused it";
    source.drop();
    return testing::AssertionSuccess();
}

const QStringList textTypes{"text/plain;charset=utf-8", "UTF8_STRING"};

class TextDrops : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(showForReal(&fields.window, QSize(480, 420))); }

    ThreadPoolExecutor fetcher{1};
    TextPastes pastes{fetcher};
    X11Drops drops;
    Fields fields;
};

// The text goes in before the first character, where it was dropped, into each kind of field, which takes the focus;
// the source was asked for it once, at its drop's time, nothing while its drag moved, and heard the drop was taken.
TEST_F(TextDrops, DroppedTextGoesWhereItWasDroppedAndNothingIsAskedWhileTheDragMoves) {
    for (QWidget* field : fields.all()) {
        SCOPED_TRACE(field->metaObject()->className());
        setText(field, "-end");
        DragSource source({textTypes, "dropped \xc3\xa9"});
        ASSERT_TRUE(source.ready());
        ASSERT_TRUE(dropOn(source, field));
        ASSERT_TRUE(waitUntil([&] { return source.finished(); }));
        EXPECT_TRUE(source.taken());
        EXPECT_EQ(textOf(field), QString::fromUtf8("dropped \xc3\xa9-end"));
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(source.requestsBeforeDrop(), 0);
        EXPECT_EQ(source.requestsAtOtherTimes(), 0);
        EXPECT_EQ(source.requests(), 1);
    }
}

// A drag that offers no text is refused while it moves, and asked nothing.
TEST_F(TextDrops, ADragWithoutTextIsRefusedUnasked) {
    for (QWidget* field : fields.all()) {
        SCOPED_TRACE(field->metaObject()->className());
        DragSource source({{"image/png"}, "not text"});
        EXPECT_FALSE(dropOn(source, field));
        EXPECT_EQ(source.requests(), 0);
    }
}

struct Hostile {
    const char* what;
    DragSource::Sending sending;
    std::function<bool()> moveOn;  // none: the person waits
    QString words;                 // said under the field, when anything
};

// A source that never sends, announces a gigabyte and sends nothing, or trickles a byte a second: the window goes on
// answering meanwhile, the field keeps its text, typing or Escape calls the drop off at once (the fetch gives back its
// X connection and its thread, and the source hears the drop was not taken), and a wait that comes to nothing says
// why.
TEST_F(TextDrops, AHostileSourceHoldsNeitherTheWindowNorTheField) {
    const Hostile cases[] = {
        {"announces a gigabyte", DragSource::Sending::gigabyteAnnounced, nullptr, TextPastes::dropTooLargeText},
        {"never sends, the person types", DragSource::Sending::never, [] { return typeText("x"); }, {}},
        {"trickles, the person presses Escape", DragSource::Sending::trickle, [] { return pressKeys({"Escape"}); }, {}},
        {"never sends, the person waits", DragSource::Sending::never, nullptr, TextPastes::dropSourceSilentText},
    };
    QLineEdit* field = fields.line;
    for (const Hostile& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        field->setText("kept");
        DragSource source({textTypes, QByteArray(1000, 'x'), hostile.sending});
        ASSERT_TRUE(dropOn(source, field));
        ASSERT_TRUE(waitUntil([&] { return source.requests() == 1; }));
        bool handled = false;
        QTimer::singleShot(0, field, [&] { handled = true; });
        ASSERT_TRUE(waitUntil([&] { return handled; }));
        if (hostile.sending == DragSource::Sending::trickle) {
            ASSERT_TRUE(waitUntil([&] { return source.bytesSent() >= 2; }));
        }

        const auto movedOn = std::chrono::steady_clock::now();
        if (hostile.moveOn) {
            EXPECT_TRUE(pastes.isFetching());
            ASSERT_TRUE(hostile.moveOn());
            EXPECT_FALSE(pastes.isFetching());
            EXPECT_TRUE(waitUntil([&] { return source.requestorsOpen() == 0 && threadsNamed("clipboard text") == 0; }));
            EXPECT_LT(std::chrono::steady_clock::now() - movedOn, X11SelectionReader::ownerPatience / 2);
        }
        ASSERT_TRUE(waitUntil([&] { return source.finished(); }));
        EXPECT_FALSE(source.taken());
        EXPECT_FALSE(pastes.isFetching());
        if (!hostile.words.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return shownToolTip() != nullptr; }));
            EXPECT_EQ(ToolTips::plainText(shownToolTip()->text()), hostile.words);
            QToolTip::hideText();
        }
        EXPECT_EQ(field->text(), hostile.moveOn && hostile.sending == DragSource::Sending::never ? "xkept" : "kept");
        EXPECT_EQ(source.bytesSent() > 0, hostile.sending == DragSource::Sending::trickle);
    }
}

}  // namespace
}  // namespace drovane::test
