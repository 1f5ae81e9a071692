// What stays in memory after a lock, in the program's own window with the program's memory settings: a password
// revealed on the item page, the same password in the edit sheet, an authenticator key typed into the editor and
// the items' user names are nowhere in the process once the vault is locked (the heap, freed blocks included, and
// every anonymous mapping).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/MainWindow.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Platform/MemoryHardening.h"
#include "Support/MemoryScan.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemDetail/FieldRowView.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

// This test program starts as the program does (MemoryHardening::apply, before main), so that its allocator fills
// freed blocks as the program's does.
const bool startedAsTheProgram = [] {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    static std::string cmdline{std::istreambuf_iterator<char>(file), {}};
    static std::vector<char*> argv;
    for (size_t at = 0; at < cmdline.size(); at = cmdline.find('\0', at) + 1) argv.push_back(cmdline.data() + at);
    argv.push_back(nullptr);
    MemoryHardening::apply(argv.data());
    return true;
}();

// The canaries come from the program's constants (not searched) and are searched by their last 12 characters,
// which lie past the bytes the allocator writes into a freed block.
constexpr char password[] = "canary-password-Qv7Lx2Rz9Kd4";
constexpr char authenticatorKey[] = "JBSWY3DPEHPK3PXPCANARYKEYQ7W";
constexpr char username[] = "canary-user-Hm3Tz8Wb5Nc1@example.com";

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (const char* canary : {password, authenticatorKey, username})
        for (Encoding encoding : {Encoding::utf8, Encoding::utf16})
            for (const std::string& place : findInMemory(tailOf(canary, 12), encoding))
                found.push_back(std::string(canary) + (encoding == Encoding::utf16 ? " (UTF-16)" : "") + " at " +
                                place);
    return found;
}

TEST(LockMemoryTest, NoPasswordKeyOrUserNameStaysInTheProcessAfterALock) {
    ASSERT_TRUE(startedAsTheProgram);
    MainWindowRig rig;
    rig.unlock();
    UUID mail;
    {
        MainWindowRig::Login login;
        login.password = password;
        login.username = username;
        mail = rig.addLogin(login).id();
        wipe(login.password);
        wipe(login.username);
    }
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    auto* workspace = qobject_cast<MainWorkspace*>(window->content());
    ASSERT_TRUE(workspace);
    window->state().setSelectedItem(mail);
    ItemDetailView* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        page = workspace->detailPane()->itemPage();
        return page && page->details();
    }));

    // The password revealed on the page.
    FieldRowView* secretRow = nullptr;
    for (FieldRowView* row : page->fieldRowViews())
        if (row->revealButton()) secretRow = row;
    ASSERT_TRUE(secretRow);
    ASSERT_TRUE(click(secretRow->revealButton()));

    // The edit sheet over the stored password, with an authenticator key typed into it.
    ASSERT_TRUE(click(page->editPill()));
    ItemEditor* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = workspace->sheets()->editEditor()) != nullptr; }));
    auto* keyField = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
    ASSERT_TRUE(keyField);
    ASSERT_TRUE(waitUntil([&] { return keyField->input()->field()->isVisible(); }));
    ASSERT_TRUE(click(keyField->input()->field()));
    ASSERT_TRUE(typeText(QString::fromLatin1(authenticatorKey)));
    ASSERT_TRUE(keyField->input()->text().endsWith(QStringLiteral("Q7W")));

    rig.session->lock();
    rig.pump(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_TRUE(window->showsLockScreen());

    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane::test
