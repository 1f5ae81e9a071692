// Pastes of text into the program's fields on a real X server, from owners of the clipboard that xclip and a held
// owner (HeldClipboard) stand in for: the paste keys, a middle click and the edit menu take the text without holding
// the window, put it in as Qt's paste does, find it among thousands of types, and say so when the owner sends none.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>

#include "AppTest.h"
#include "HeldClipboard.h"
#include "Platform/ClipboardText.h"
#include "Platform/ThreadPoolExecutor.h"
#include "UI/Inputs/TextPastes.h"
#include "UI/Tips/ToolTips.h"
#include "Xclip.h"

namespace drovane::test {
namespace {

// A window of the three kinds of field, the one of `kind` focused.
struct Fields {
    QWidget window;
    QLineEdit* line = new QLineEdit;
    QTextEdit* text = new QTextEdit;
    QPlainTextEdit* plain = new QPlainTextEdit;

    Fields() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* field : {static_cast<QWidget*>(line), static_cast<QWidget*>(text), static_cast<QWidget*>(plain)})
            layout->addWidget(field);
        window.show();
    }
};

QString textOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(field)) return text->toPlainText();
    return static_cast<QPlainTextEdit*>(field)->toPlainText();
}

void pressPaste(QWidget* field, Qt::KeyboardModifiers modifiers = Qt::ControlModifier, int key = Qt::Key_V) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(field, &press);
}

// The owner holds its answer: the window goes on handling its events meanwhile (a timer fires), and the text goes in
// where it was asked for once the owner answers, over the selection, as Qt's paste puts it. A field that can only be
// read is left to Qt, which asks the clipboard nothing for it.
TEST(TextPastes, ThePasteKeysTakeTheTextWithoutHoldingTheWindow) {
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    Fields fields;
    for (QWidget* field : {static_cast<QWidget*>(fields.line), static_cast<QWidget*>(fields.text),
                           static_cast<QWidget*>(fields.plain)}) {
        SCOPED_TRACE(field->metaObject()->className());
        HeldClipboard owner("UTF8_STRING", QByteArray("pasted \xc3\xa9"));
        ASSERT_TRUE(owner.owns());
        field->setFocus();
        pressPaste(field);
        EXPECT_TRUE(pastes.isFetching());
        bool handled = false;
        QTimer::singleShot(0, field, [&] { handled = true; });
        ASSERT_TRUE(waitUntil([&] { return handled && owner.requests() >= 1; }));
        EXPECT_TRUE(pastes.isFetching());
        owner.answer();
        ASSERT_TRUE(waitUntil([&] { return !pastes.isFetching(); }));
        EXPECT_EQ(textOf(field), QString::fromUtf8("pasted \xc3\xa9"));
    }
    HeldClipboard owner("UTF8_STRING", QByteArray("pasted"));
    fields.line->setText("kept");
    fields.line->selectAll();
    fields.line->setFocus();
    pressPaste(fields.line, Qt::ShiftModifier, Qt::Key_Insert);
    owner.answer();
    ASSERT_TRUE(waitUntil([&] { return !pastes.isFetching(); }));
    EXPECT_EQ(fields.line->text(), "pasted");
    fields.line->setReadOnly(true);
    pressPaste(fields.line);
    EXPECT_FALSE(pastes.isFetching());
}

// A middle click pastes the PRIMARY selection where it lands; Ctrl+Shift+Insert pastes it at the cursor.
TEST(TextPastes, AMiddleClickPastesThePrimarySelection) {
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    Fields fields;
    ASSERT_TRUE(offerBytes("selected", "UTF8_STRING", "primary"));
    fields.plain->setPlainText("one two");
    fields.plain->setFocus();
    QWidget* viewport = fields.plain->viewport();
    QTextCursor end = fields.plain->textCursor();
    end.movePosition(QTextCursor::End);
    const QPoint atEnd = fields.plain->cursorRect(end).center();
    QMouseEvent release(QEvent::MouseButtonRelease, atEnd, viewport->mapToGlobal(atEnd), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    ASSERT_TRUE(waitUntil([&] { return !pastes.isFetching(); }));
    EXPECT_EQ(fields.plain->toPlainText(), "one twoselected");

    fields.line->setFocus();
    pressPaste(fields.line, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Insert);
    ASSERT_TRUE(waitUntil([&] { return !pastes.isFetching(); }));
    EXPECT_EQ(fields.line->text(), "selected");
}

// A right click opens the edit menu at once, without asking the clipboard anything (its owner is held); its Paste
// pastes.
TEST(TextPastes, TheEditMenuOpensWithoutAskingTheClipboard) {
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    Fields fields;
    for (QWidget* field : {static_cast<QWidget*>(fields.line), static_cast<QWidget*>(fields.plain)}) {
        SCOPED_TRACE(field->metaObject()->className());
        HeldClipboard owner("UTF8_STRING", QByteArray("from the menu"));
        ASSERT_TRUE(owner.owns());
        field->setFocus();
        QWidget* target = field == fields.line ? field : fields.plain->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(target, &click);
        QMenu* menu = field->findChild<QMenu*>(QStringLiteral("qt_edit_menu"));
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        EXPECT_EQ(owner.requests(), 0);
        QStringList entries;
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const QString title = action->text().section('\t', 0, 0);
            entries << title;
            if (title == "&Paste") paste = action;
        }
        EXPECT_EQ(entries, QStringList({"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}));
        ASSERT_TRUE(paste);
        EXPECT_TRUE(paste->isEnabled());
        menu->close();
        paste->trigger();
        EXPECT_TRUE(pastes.isFetching());
        owner.answer();
        ASSERT_TRUE(waitUntil([&] { return !pastes.isFetching(); }));
        EXPECT_EQ(textOf(field), "from the menu");
    }
}

// An owner that ends before it sends the text it offers, and text longer than is pasted, are said under the field;
// the field keeps its text.
TEST(TextPastes, SaysWhyNoTextCame) {
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    Fields fields;
    fields.line->setText("kept");
    fields.line->setFocus();
    auto owner = std::make_unique<HeldClipboard>("UTF8_STRING", QByteArray("never sent"));
    pressPaste(fields.line);
    ASSERT_TRUE(waitUntil([&] { return owner->requests() == 1; }));
    owner.reset();  // the program ends
    ASSERT_TRUE(waitUntil([&] { return shownToolTip() != nullptr; }));
    EXPECT_EQ(ToolTips::plainText(shownToolTip()->text()), TextPastes::ownerSilentText);
    EXPECT_EQ(fields.line->text(), "kept");
    QToolTip::hideText();

    ASSERT_TRUE(offerBytes(QByteArray(qsizetype(ClipboardText::mostBytes) + 1, 'x'), "UTF8_STRING"));
    pressPaste(fields.line);
    ASSERT_TRUE(waitUntil(
        [&] { return shownToolTip() && shownToolTip()->text() == ToolTips::fitted(TextPastes::tooLargeText); }));
    EXPECT_EQ(fields.line->text(), "kept");
    QToolTip::hideText();
}

// The text type is found however many types the owner lists before it, the list sent whole or in pieces; an owner
// that lists more than are looked through is said under the field.
TEST(TextPastes, FindsTheTextAmongThousandsOfTypes) {
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    Fields fields;
    fields.line->setFocus();
    for (size_t pieceBytes : {size_t(0), size_t(4096)}) {
        SCOPED_TRACE(pieceBytes);
        HeldClipboard owner("UTF8_STRING", QByteArray("found last"), HeldClipboard::Holding::everything,
                            {.typesBefore = 5000, .pieceBytes = pieceBytes});
        owner.answer();
        fields.line->clear();
        pressPaste(fields.line);
        ASSERT_TRUE(waitUntil([&] { return !pastes.isFetching(); }));
        EXPECT_EQ(fields.line->text(), "found last");
    }
    HeldClipboard owner("UTF8_STRING", QByteArray("past the bound"), HeldClipboard::Holding::everything,
                        {.typesBefore = int(X11SelectionReader::mostTargets), .pieceBytes = 4096});
    owner.answer();
    fields.line->setText("kept");
    pressPaste(fields.line);
    ASSERT_TRUE(waitUntil(
        [&] { return shownToolTip() && shownToolTip()->text() == ToolTips::fitted(TextPastes::tooManyTypesText); }));
    EXPECT_EQ(fields.line->text(), "kept");
    QToolTip::hideText();
}

// The words under a field, as the desktop's tooltip shows them in either appearance.
TEST(TextPastes, Renderings) {
    for (bool dark : {false, true}) {
        useAppearance(dark);
        ThreadPoolExecutor fetcher(1);
        TextPastes pastes(fetcher);
        Fields fields;
        fields.line->setFocus();
        auto owner = std::make_unique<HeldClipboard>("UTF8_STRING", QByteArray("never sent"));
        pressPaste(fields.line);
        ASSERT_TRUE(waitUntil([&] { return owner->requests() == 1; }));
        owner.reset();
        ASSERT_TRUE(waitUntil([&] { return shownToolTip() != nullptr; }));
        QLabel* tip = shownToolTip();
        QImage picture = render(tip, QString("text-paste-owner-silent-") + (dark ? "dark" : "light"));
        EXPECT_TRUE(showsSomething(picture));
        EXPECT_TRUE(showsAllText(tip));
        QToolTip::hideText();

        owner = std::make_unique<HeldClipboard>(
            "UTF8_STRING", QByteArray("never found"), HeldClipboard::Holding::everything,
            HeldClipboard::TypeList{.typesBefore = int(X11SelectionReader::mostTargets), .pieceBytes = 4096});
        owner->answer();
        pressPaste(fields.line);
        ASSERT_TRUE(waitUntil([&] {
            return shownToolTip() && shownToolTip()->text() == ToolTips::fitted(TextPastes::tooManyTypesText);
        }));
        tip = shownToolTip();
        picture = render(tip, QString("text-paste-too-many-types-") + (dark ? "dark" : "light"));
        EXPECT_TRUE(showsSomething(picture));
        EXPECT_TRUE(showsAllText(tip));
        QToolTip::hideText();
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
