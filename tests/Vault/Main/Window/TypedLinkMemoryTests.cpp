// What a key entered as an otpauth:// link leaves in memory once the vault is locked, in the program's own window
// under openbox: New › Login, the link typed key by key into the key field (through the X server, so that the test
// itself holds no copy of it), which parses it at every key and shows its code, refreshed every second; Save, and the
// item page shows the code too; Ctrl+Shift+L. Nothing of the key, the link or its query may stay anywhere in the
// process, in UTF-8, UTF-16 or UTF-32: not the parser's copies (the trimmed link, the key upper-cased, their code
// points), the field's, the form's or the page's.
//
// The allocator runs as in the program: freed blocks are filled (M_PERTURB) and glibc's per-thread cache stays on,
// keeping its small blocks unfilled until they are reused, so a buffer freed without being wiped shows as surely as
// one still held.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

#include "App/MainWindow.h"
#include "DesktopInput.h"
#include "Main/MainWindowState.h"
#include "MainWindowRig.h"
#include "Platform/MemoryHardening.h"
#include "Support/MemoryScan.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

constexpr char link[] = "otpauth://totp/Canary:ann@example.com?secret=JBSWY3DPEHPK3PXPTYPEDLINKCANARY7&issuer=Canary";
// Parts of the link that only its secret copies hold, each past the first 16 bytes of any block that starts with
// the link, its query or the key (the allocator writes its own pointers there in a freed block).
constexpr struct {
    const char* name;
    const char* text;
} needles[] = {
    {"the key", "DLINKCANARY7"},              // the key's end, in the key, the query and the link
    {"the link", "example.com?secret=JBSW"},  // only the whole link holds this
    {"the query", "KCANARY7&issuer=Canary"},  // the query's end, in the query and the link
};

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (const auto& needle : needles)
        for (Encoding encoding : allEncodings)
            for (const std::string& place : findInMemory(needle.text, encoding))
                found.push_back(std::string(needle.name) + " (" + nameOf(encoding) + ") at " + place);
    return found;
}

TEST(TypedLinkMemoryTest, AKeyTypedAsALinkIsGoneAfterSaveAndLock) {
    MemoryHardening::apply();  // the program's settings
    MainWindowRig rig;
    rig.unlock();
    // Ctrl+Shift+L locks, as the program's delegate does.
    MainWindow window(rig.environment(), AppParts::program(), [&](AppMenu::Action action, QWidget*) {
        if (action == AppMenu::Action::lock) rig.session->lock();
    });
    ASSERT_TRUE(showForReal(&window, QSize(1040, 680)));
    auto* workspace = qobject_cast<MainWorkspace*>(window.content());
    ASSERT_TRUE(workspace);
    window.state().setCreatingType(ItemType::login);
    ItemEditor* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = workspace->sheets()->newItemEditor()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return editor->titleField()->isVisible(); }));
    ASSERT_TRUE(click(editor->titleField()));
    ASSERT_TRUE(typeKeyByKey("Canary"));
    auto* keyField = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
    ASSERT_TRUE(keyField);
    ASSERT_TRUE(waitUntil([&] { return keyField->input()->field()->isVisible(); }));
    ASSERT_TRUE(click(keyField->input()->field()));
    ASSERT_TRUE(typeKeyByKey(link));
    ASSERT_TRUE(keyField->input()->text().endsWith(QStringLiteral("issuer=Canary")));
    // The code shown, and shown again once the field's second has passed.
    ASSERT_TRUE(keyField->codeLabel()->isVisible());
    keyField->codeLabel()->clear();
    ASSERT_TRUE(waitUntil([&] { return !keyField->codeLabel()->text().isEmpty(); }));

    ASSERT_TRUE(click(editor->saveButton()));
    ItemDetailView* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        page = workspace->detailPane()->itemPage();
        return workspace->sheets()->newItemSheet() == nullptr && page && page->details() &&
               page->details()->fields.contains("totpSeed");
    }));

    ASSERT_TRUE(pressKeys({"ctrl+shift+l"}));
    ASSERT_TRUE(waitUntil([&] { return rig.session->state() == VaultSession::State::locked; }));
    ASSERT_TRUE(rig.lockAndSettle(window));

    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane::test
