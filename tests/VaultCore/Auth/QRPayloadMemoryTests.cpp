// What reading a QR code leaves in memory once its payloads are gone: nothing of the text, though ZXing makes
// copies of it (UTF-8 and wide strings, its decoded bytes) that it frees without wiping. The allocator runs as in
// the program: freed blocks are filled (M_PERTURB) and glibc's per-thread cache stays on, so a block freed unwiped
// on the reading thread and kept in its cache would show. qrencode draws the code in a child process given the
// text from the program's constants, so that the test itself makes no copy of it.

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "Auth/QRCode.h"
#include "Support/FileContents.h"
#include "Support/ImageFiles.h"
#include "Support/MemoryScan.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

constexpr char link[] = "otpauth://totp/Canary:ann@example.com?secret=JBSWY3DPEHPK3PXPZXINGCANARY7Q&issuer=Canary";
constexpr char keyEnd[] = "ZXINGCANARY7Q";
constexpr char linkPart[] = "example.com?secret=JBSW";

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (const char* needle : {keyEnd, linkPart})
        for (test::Encoding encoding : {test::Encoding::utf8, test::Encoding::utf16})
            for (const std::string& place : test::findInMemory(needle, encoding))
                found.push_back(std::string(needle) + (encoding == test::Encoding::utf16 ? " in UTF-16" : "") + " at " +
                                place);
    return found;
}

TEST(QRPayloadMemory, NothingOfAReadPayloadStaysOnceItIsGone) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    test::TempDir folder;
    const std::string path = (folder / "code.png").string();
    ASSERT_TRUE(test::drawQRCodeUncopied(link, path, 4));
    const Bytes file = test::readBytes(path);
    {
        const QRCode::Reading reading = QRCode::read(file);
        ASSERT_EQ(reading.payloads.size(), 1u);
        EXPECT_EQ(reading.payloads.front().count(), sizeof link - 1);
        EXPECT_FALSE(test::findInMemory(keyEnd).empty()) << "the scan sees the payload while it is held";
    }
    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane
