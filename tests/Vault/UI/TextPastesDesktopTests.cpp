// A paste that waits for a slow clipboard owner while the person moves on, in the program's New Login sheet with real
// keys and clicks through the X server: typing, a move of the cursor, a click into another field or Escape calls the
// paste off at once. The field keeps what the person made of it, and the fetch gives back its X connection (the
// owner sees the window that asked it go, which goes only with that connection) and its thread at once, well before
// the owner's silence would have ended it, and the owner answers only afterwards.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <chrono>
#include <functional>

#include "App/MainWindow.h"
#include "DesktopInput.h"
#include "HeldClipboard.h"
#include "MainWindowRig.h"
#include "Platform/ThreadPoolExecutor.h"
#include "ThreadNames.h"
#include "UI/Inputs/TextPastes.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

// What the program's tools call the thread that fetches a paste's text.
const std::string fetchThread = "clipboard text";

struct MovingOn {
    const char* what;
    QString before;  // in the Password field when Ctrl+V is pressed
    std::function<bool(ItemEditor&)> act;
    QString after;  // what the field holds then, or none when the sheet has gone
};

TEST(TextPastesDesktop, APasteWaitingWhenThePersonMovesOnIsCalledOffAtOnce) {
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    const MovingOn cases[] = {
        {"typing", "", [](ItemEditor&) { return typeText(QStringLiteral("typed")); }, "typed"},
        {"the cursor moved", "abc", [](ItemEditor&) { return pressKeys({"Home"}); }, "abc"},
        {"a click into another field", "kept", [](ItemEditor& editor) { return click(editor.titleField()); }, "kept"},
        {"Escape", "", [](ItemEditor&) { return pressKeys({"Escape"}); }, QString()},
    };
    for (const MovingOn& moving : cases) {
        SCOPED_TRACE(moving.what);
        HeldClipboard owner("UTF8_STRING", QByteArray("LATE"));
        ASSERT_TRUE(owner.owns());
        ItemEditor* editor = MainWindowRig::openNewLogin(*window);
        ASSERT_TRUE(editor);
        auto* password = qobject_cast<QLineEdit*>(editor->fieldEditor("password"));
        ASSERT_TRUE(password);
        ASSERT_TRUE(click(password));
        if (!moving.before.isEmpty()) ASSERT_TRUE(typeText(moving.before));
        ASSERT_TRUE(pressKeys({"ctrl+v"}));
        ASSERT_TRUE(waitUntil([&] { return owner.requests() == 1; }));
        EXPECT_TRUE(pastes.isFetching());

        const QPointer<QLineEdit> field(password);
        const auto movedOn = std::chrono::steady_clock::now();
        ASSERT_TRUE(moving.act(*editor));
        EXPECT_FALSE(pastes.isFetching());
        EXPECT_TRUE(waitUntil([&] { return owner.requestorsOpen() == 0 && threadsNamed(fetchThread) == 0; }))
            << owner.requestorsOpen() << " X connections and " << threadsNamed(fetchThread) << " threads left";
        // A fetch left to run would end only once the owner had been silent for its patience.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(owner.requestorGone() - movedOn).count(),
                  X11SelectionReader::ownerPatience.count() / 2);
        owner.answer();
        if (moving.after.isNull()) {
            EXPECT_TRUE(waitUntil([&] {
                rig.pump(0);
                return !field || !field->isVisible();
            }));
            continue;
        }
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), moving.after);
        ASSERT_TRUE(pressKeys({"Escape"}));
        ASSERT_TRUE(waitUntil([&] {
            rig.pump(0);
            return !field || !field->isVisible();
        }));
    }
}

// The owner answers each request late, with what it holds then. Ctrl+V in the Title, then the cursor moved (the paste
// called off), then Ctrl+V in the Username: the answer to the first paste comes while the second waits, to a window
// with the id of the first's (X gives a closed connection's ids out again). It lands nowhere: the Username gets the
// answer to its own paste, and the Title keeps what was typed.
TEST(TextPastesDesktop, ALateAnswerToAPasteCalledOffNeverLandsInTheNextField) {
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    HeldClipboard owner("UTF8_STRING", QByteArray("held"), HeldClipboard::Holding::onlyData);
    ASSERT_TRUE(owner.owns());
    ItemEditor* editor = MainWindowRig::openNewLogin(*window);
    ASSERT_TRUE(editor);
    QLineEdit* username = editor->usernameField();
    ASSERT_TRUE(username);

    ASSERT_TRUE(click(editor->titleField()));
    ASSERT_TRUE(typeText(QStringLiteral("Mail")));
    ASSERT_TRUE(pressKeys({"ctrl+v"}));
    ASSERT_TRUE(waitUntil([&] { return owner.requests() == 2; }));  // its types, then its text, held
    ASSERT_TRUE(pressKeys({"Home"}));
    EXPECT_FALSE(pastes.isFetching());
    ASSERT_TRUE(waitUntil([&] { return threadsNamed(fetchThread) == 0; }));

    ASSERT_TRUE(click(username));
    ASSERT_TRUE(pressKeys({"ctrl+v"}));
    ASSERT_TRUE(waitUntil([&] { return owner.requests() == 4; }));
    const std::vector<uint64_t> windows = owner.requestors();
    ASSERT_EQ(windows[1], windows[3]) << "the X server gave the second paste's window another id";
    owner.answerOldest("FIRST");
    ASSERT_TRUE(waitUntil([&] { return owner.answersDeleted() == 1; }));
    owner.answerOldest("SECOND");
    ASSERT_TRUE(waitUntil([&] { return !pastes.isFetching(); }));
    EXPECT_EQ(username->text(), "SECOND");
    EXPECT_EQ(editor->titleField()->text(), "Mail");
}

}  // namespace
}  // namespace drovane::test
