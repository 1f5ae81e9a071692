// What reading an image given to the authenticator key field comes to, for each thing that may be given: a file (a
// code, a folder, a file too large, one that cannot be opened), image data (a code, too much of it), an image in a
// format not read, nothing, an owner that did not send what it offered, a cancelled fetch.

#include <gtest/gtest.h>

#include "Session/AuthenticatorKeyImage.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

using Import = AuthenticatorKeyImport;
using Offer = AuthenticatorKeyImage::Offer;

const std::string link = "otpauth://totp/Example:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example";

TEST(AuthenticatorKeyImage, ReadsTheCodesOfWhatIsGivenOrSaysWhyNot) {
    test::TempDir folder;
    const std::filesystem::path code = folder / "code.png", video = folder / "video.png";
    ASSERT_EQ(test::runProgram({"qrencode", "-o", code.string(), link}).exitStatus, 0);
    test::writeSparse(video, size_t(1) << 31);
    const Bytes png = test::readBytes(code);
    const std::vector<std::string> read{link}, none;
    const struct {
        const char* name;
        std::function<Offer()> offer;
        std::optional<Import::Status> refusal;
        std::optional<std::vector<std::string>> payloads;  // none: nothing read
    } cases[] = {
        {"a file of a code", [&] { return Offer::ofFile(code); }, std::nullopt, read},
        {"a folder", [&] { return Offer::ofFile(folder.path()); }, Import::notAFile, std::nullopt},
        {"a file past the bound", [&] { return Offer::ofFile(video); }, Import::tooLarge, std::nullopt},
        {"a file that is not there", [&] { return Offer::ofFile(folder / "gone.png"); }, Import::unreadable,
         std::nullopt},
        {"a code's data", [&] { return Offer::ofData(png.data(), png.size()); }, std::nullopt, read},
        {"data past the bound", [&] { return Offer::ofData(png.data(), QRCode::maxFileBytes + 1); }, Import::tooLarge,
         std::nullopt},
        {"an image not read", [] { return Offer::of(Offer::Kind::otherImage); }, std::nullopt, none},
        {"nothing", [] { return Offer::of(Offer::Kind::nothing); }, Import::noImage, std::nullopt},
        {"an owner that did not send", [] { return Offer::of(Offer::Kind::ownerSilent); }, Import::ownerSilent,
         std::nullopt},
        {"a drag's source that did not send", [] { return Offer::of(Offer::Kind::sourceSilent); }, Import::sourceSilent,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AuthenticatorKeyImage::Result result = AuthenticatorKeyImage::read(c.offer());
        EXPECT_EQ(result.refusal, c.refusal);
        ASSERT_EQ(result.reading.has_value(), c.payloads.has_value());
        if (!result.reading) continue;
        EXPECT_FALSE(result.reading->cancelled);
        std::vector<std::string> payloads;
        for (const SecureBytes& payload : result.reading->payloads) payloads.push_back(toString(payload.view()));
        EXPECT_EQ(payloads, *c.payloads);
    }
}

// A fetch that was cancelled, or a cancel before the read, reads nothing and says nothing.
TEST(AuthenticatorKeyImage, ACancelledReadSaysNothing) {
    test::TempDir folder;
    const std::filesystem::path code = folder / "code.png";
    ASSERT_EQ(test::runProgram({"qrencode", "-o", code.string(), link}).exitStatus, 0);
    std::stop_source cancel;
    cancel.request_stop();
    const auto expectCancelled = [](const AuthenticatorKeyImage::Result& result) {
        EXPECT_FALSE(result.refusal);
        ASSERT_TRUE(result.reading);
        EXPECT_TRUE(result.reading->cancelled);
        EXPECT_TRUE(result.reading->payloads.empty());
    };
    expectCancelled(AuthenticatorKeyImage::read(Offer::of(Offer::Kind::cancelled)));
    expectCancelled(AuthenticatorKeyImage::read(Offer::ofFile(code), cancel.get_token()));
}

}  // namespace
}  // namespace drovane
