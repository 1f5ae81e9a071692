// What an authenticator key read from a QR image leaves in memory once the vault is locked, in the program's own
// window under openbox: New › Login, the image put on the clipboard as image/png, Paste QR image clicked, Save,
// lock. Nothing of the key, the link or its query may stay anywhere in the process, in UTF-8 or UTF-16: not the
// reader's results, the import's, the parsed link's parts, nor the strings that carried the key into the field.
//
// The allocator runs as in the program: freed blocks are filled (M_PERTURB) and glibc's per-thread cache stays on,
// keeping its small blocks unfilled until they are reused, so a buffer freed without being wiped shows as surely as
// one still held. qrencode draws the code in a child process, given the link from the program's constants, so that
// the test itself makes no copy of it.

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "App/MainWindow.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Platform/MemoryHardening.h"
#include "Support/ImageFiles.h"
#include "Support/MemoryScan.h"
#include "Support/TempDir.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/AuthenticatorKeyField.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "WaitUntil.h"
#include "Xclip.h"

namespace drovane::test {
namespace {

constexpr char link[] =
    "otpauth://totp/Canary:ann@example.com?secret=JBSWY3DPEHPK3PXPQRCANARYKEY7W&issuer=CanaryIssuer";
// Parts of the link that only its secret copies hold, each past the first 16 bytes of any block that starts with
// the link or its query (the allocator writes its own pointers there in a freed block).
constexpr struct {
    const char* name;
    const char* text;
} needles[] = {
    {"the key", "RCANARYKEY7W"},                       // the key's end, in the key, the query and the link
    {"the link", "example.com?secret=JBSW"},           // only the whole link holds this
    {"the query", "CANARYKEY7W&issuer=CanaryIssuer"},  // the query's end, in the query and the link
};

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (const auto& needle : needles)
        for (Encoding encoding : {Encoding::utf8, Encoding::utf16})
            for (const std::string& place : findInMemory(needle.text, encoding))
                found.push_back(std::string(needle.name) + (encoding == Encoding::utf16 ? " in UTF-16" : "") + " at " +
                                place);
    return found;
}

PillButton* pasteButton(AuthenticatorKeyField* field) {
    for (PillButton* button : field->findChildren<PillButton*>())
        if (button->title() == QStringLiteral("Paste QR image")) return button;
    return nullptr;
}

TEST(QRImageMemoryTest, AKeyReadFromAPastedQRImageIsGoneAfterALock) {
    ::mallopt(M_PERTURB, MemoryHardening::perturbByte);  // the program's setting
    TempDir folder;
    const std::string image = (folder / "code.png").string();
    ASSERT_TRUE(drawQRCodeUncopied(link, image, 6));

    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    ItemEditor* editor = MainWindowRig::openNewLogin(*window);
    ASSERT_TRUE(editor);
    auto* keyField = qobject_cast<AuthenticatorKeyField*>(editor->fieldEditor("totpSeed"));
    ASSERT_TRUE(keyField);
    PillButton* paste = pasteButton(keyField);
    ASSERT_TRUE(paste);
    ASSERT_TRUE(waitUntil([&] { return paste->isVisible(); }));

    ASSERT_TRUE(offerFile(QString::fromStdString(image), "image/png"));
    ASSERT_TRUE(click(paste));
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        return keyField->status() == AuthenticatorKeyImport::imported;
    }));
    ASSERT_FALSE(keyField->text().isEmpty());
    ASSERT_TRUE(rig.saveNewItem(*window, *editor));

    ASSERT_TRUE(rig.lockAndSettle(*window));

    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane::test
