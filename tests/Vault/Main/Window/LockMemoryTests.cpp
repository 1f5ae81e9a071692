// What stays in memory after a lock, in the program's own window: a password revealed on the item page, the same
// password in the edit sheet, an authenticator key typed into the editor and the items' user names are held by
// nothing in the process once the vault is locked (the heap and every anonymous mapping), in UTF-8, UTF-16 or UTF-32.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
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

// The program's memory settings (MemoryHardening), and the allocator's per-thread cache off, so that every block
// freed is filled: what the scan finds is then a copy something still holds, not a block that happened to stay
// cached. glibc reads the cache's setting only at start-up, so this test program starts itself once more with it.
const bool startedWithFilledFrees = [] {
    constexpr const char* tunables = "glibc.malloc.tcache_count=0:glibc.malloc.perturb=165";
    static_assert(MemoryHardening::perturbByte == 165);
    if (const char* set = std::getenv("GLIBC_TUNABLES"); set && std::string_view(set) == tunables) {
        MemoryHardening::apply();
        return true;
    }
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string cmdline{std::istreambuf_iterator<char>(file), {}};
    std::vector<char*> argv;
    for (size_t at = 0; at < cmdline.size(); at = cmdline.find('\0', at) + 1) argv.push_back(cmdline.data() + at);
    argv.push_back(nullptr);
    ::setenv("GLIBC_TUNABLES", tunables, 1);
    ::execv("/proc/self/exe", argv.data());
    return false;
}();

// The canaries come from the program's constants (not searched) and are searched by their last 12 characters,
// which lie past the bytes the allocator writes into a freed block.
constexpr char password[] = "canary-password-Qv7Lx2Rz9Kd4";
constexpr char authenticatorKey[] = "JBSWY3DPEHPK3PXPCANARYKEYQ7W";
constexpr char username[] = "user-canary-Hm3Tz8Wb5Nc1";

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (const char* canary : {password, authenticatorKey, username})
        for (Encoding encoding : allEncodings)
            for (const std::string& place : findInMemory(tailOf(canary, 12), encoding))
                found.push_back(std::string(canary) + " (" + nameOf(encoding) + ") at " + place);
    return found;
}

TEST(LockMemoryTest, NoPasswordKeyOrUserNameStaysInTheProcessAfterALock) {
    ASSERT_TRUE(startedWithFilledFrees);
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
    ASSERT_TRUE(click(page->showsLabelledActions() ? static_cast<QWidget*>(page->editPill())
                                                   : static_cast<QWidget*>(page->editIcon())));
    ItemEditor* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = workspace->sheets()->editEditor()) != nullptr; }));
    auto* keyField = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
    ASSERT_TRUE(keyField);
    ASSERT_TRUE(waitUntil([&] { return keyField->input()->field()->isVisible(); }));
    ASSERT_TRUE(click(keyField->input()->field()));
    ASSERT_TRUE(typeText(QString::fromLatin1(authenticatorKey)));
    ASSERT_TRUE(keyField->input()->text().endsWith(QStringLiteral("Q7W")));

    ASSERT_TRUE(rig.lockAndSettle(*window));

    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane::test
