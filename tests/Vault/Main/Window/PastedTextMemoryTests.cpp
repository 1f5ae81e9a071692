// What a password pasted into a field leaves in memory once the vault is locked, in the program's own window under
// openbox: New › Login, Ctrl+V in the Password field (its text fetched off the window's thread from xclip, which
// owns the clipboard), Save, lock; or the same paste called off by typing once its text had come; or the password
// dropped on the field from another program's drag (drovane-dragging). Nothing of the password may stay in the
// process, in UTF-8, UTF-16 or UTF-32: not the X library's replies that carried it, the bytes fetched, nor the text
// they became.
//
// The allocator runs as in the program: freed blocks are filled (M_PERTURB) and glibc's per-thread cache stays on,
// keeping its small blocks unfilled until they are reused, so a buffer freed without being wiped shows as surely as
// one still held. xclip is handed the password by a shell that has it as an argument, from the program's constants,
// so that the test itself makes no copy of it; the dragging program is handed it as its argument, from the same.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <string>
#include <vector>

#include "App/MainWindow.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "ManualExecutor.h"
#include "Platform/MemoryHardening.h"
#include "Platform/ThreadPoolExecutor.h"
#include "Platform/X11Drops.h"
#include "Support/MemoryScan.h"
#include "UI/Inputs/TextPastes.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "WaitUntil.h"
#include "Xclip.h"

namespace drovane::test {
namespace {

// Searched by its last 12 characters, past the bytes the allocator writes into a freed block.
constexpr char password[] = "pasted-canary-Wm4Rt8Zq2Xv6";

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (Encoding encoding : allEncodings)
        for (const std::string& place : findInMemory(tailOf(password, 12), encoding))
            found.push_back(std::string(nameOf(encoding)) + " at " + place);
    return found;
}

// Puts `text` on the clipboard through xclip; true once the clipboard offers text.
bool offerUncopied(const char* text) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("sh", "sh", "-c", "printf %s \"$1\" | xclip -selection clipboard -i", "sh", text,
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return waitUntil([] { return clipboardTargets().contains(QStringLiteral("UTF8_STRING")); });
}

// Types the new login's title, then presses Ctrl+V in its Password field; nullptr where a step fails.
QLineEdit* pasteIntoThePassword(ItemEditor& editor, const QString& title) {
    auto* field = qobject_cast<QLineEdit*>(editor.fieldEditor("password"));
    if (!click(editor.titleField()) || !typeText(title) || !field || !click(field) || !pressKeys({"ctrl+v"}))
        return nullptr;
    return field;
}

// drovane-dragging, its drag offering `text` as UTF-8 text (UTF8_STRING); spoken to through pipes, read while the event
// loop turns (the window it drags to is this program's).
class DraggingProgram {
  public:
    explicit DraggingProgram(const char* text) {
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execl(DROVANE_DRAGGING_PROGRAM, DROVANE_DRAGGING_PROGRAM, "UTF8_STRING", text,
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        commands_ = input[1];
        answers_ = output[0];
        ::fcntl(answers_, F_SETFL, O_NONBLOCK);
    }
    ~DraggingProgram() {
        if (commands_ >= 0) ::close(commands_);  // its input ends: it ends
        if (answers_ >= 0) ::close(answers_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }

    // Sends `command` and waits for its answer's line.
    std::string ask(const std::string& command) {
        const std::string line = command + "\n";
        if (child_ <= 0 || ::write(commands_, line.data(), line.size()) != ssize_t(line.size())) return {};
        std::string answer;
        waitUntil([&] {
            char byte = 0;
            while (::read(answers_, &byte, 1) == 1)
                if (byte == '\n')
                    return true;
                else
                    answer += byte;
            return false;
        });
        return answer;
    }

  private:
    pid_t child_ = -1;
    int commands_ = -1, answers_ = -1;
};

TEST(PastedTextMemoryTest, APastedPasswordIsGoneAfterALock) {
    MemoryHardening::apply();  // the program's settings
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    ASSERT_TRUE(offerUncopied(password));
    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    ItemEditor* editor = MainWindowRig::openNewLogin(*window);
    ASSERT_TRUE(editor);
    QLineEdit* passwordField = pasteIntoThePassword(*editor, QStringLiteral("Pasted"));
    ASSERT_TRUE(passwordField);
    ASSERT_TRUE(waitUntil([&] { return passwordField->text().size() == qsizetype(sizeof password - 1); }));
    ASSERT_TRUE(rig.saveNewItem(*window, *editor));
    ASSERT_TRUE(rig.lockAndSettle(*window));

    EXPECT_EQ(traces(), std::vector<std::string>());
}

// The person types before the paste's text is put in: the paste is called off with its text already fetched, and
// that text leaves nothing either. The paste's work and its completion run when the test says, a key typed between.
TEST(PastedTextMemoryTest, APasteCalledOffAfterItsTextCameLeavesNoCopy) {
    MemoryHardening::apply();
    ManualExecutor fetcher;
    TextPastes pastes(fetcher);
    ASSERT_TRUE(offerUncopied(password));
    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    ItemEditor* editor = MainWindowRig::openNewLogin(*window);
    ASSERT_TRUE(editor);
    QLineEdit* passwordField = pasteIntoThePassword(*editor, QStringLiteral("Called off"));
    ASSERT_TRUE(passwordField);
    ASSERT_EQ(fetcher.waiting(), 1u);
    fetcher.runWork();  // the text is fetched
    ASSERT_TRUE(typeKeyByKey("x"));
    EXPECT_FALSE(pastes.isFetching());
    fetcher.deliver();
    EXPECT_EQ(passwordField->text(), "x");
    ASSERT_TRUE(rig.saveNewItem(*window, *editor));
    ASSERT_TRUE(rig.lockAndSettle(*window));

    EXPECT_EQ(traces(), std::vector<std::string>());
}

TEST(PastedTextMemoryTest, ADroppedPasswordIsGoneAfterALock) {
    MemoryHardening::apply();
    ThreadPoolExecutor fetcher(1);
    TextPastes pastes(fetcher);
    X11Drops drops;
    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    ItemEditor* editor = MainWindowRig::openNewLogin(*window);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(click(editor->titleField()) && typeText(QStringLiteral("Dropped")));
    auto* passwordField = qobject_cast<QLineEdit*>(editor->fieldEditor("password"));
    ASSERT_TRUE(passwordField);
    {
        DraggingProgram source(password);
        const QPoint point = screenPoint(passwordField);
        EXPECT_EQ(source.ask("drag " + std::to_string(passwordField->window()->winId()) + " " +
                             std::to_string(point.x()) + " " + std::to_string(point.y())),
                  "accepted");
        EXPECT_EQ(source.ask("drop"), "taken");
    }
    ASSERT_TRUE(waitUntil([&] { return passwordField->text().size() == qsizetype(sizeof password - 1); }));
    ASSERT_TRUE(rig.saveNewItem(*window, *editor));
    ASSERT_TRUE(rig.lockAndSettle(*window));

    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane::test
