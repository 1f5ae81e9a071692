// The memory for decoding QR images is held by one decode at a time in the process: a second read waits while a
// decode (or the test) holds the budget, a read cancelled while it waits never decodes, and one cancelled while it
// decodes a large image stops there and gives the budget back.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "Auth/DecodingBudget.h"
#include "Auth/ImageReader.h"
#include "Auth/QRCode.h"
#include "Support/FileContents.h"
#include "Support/ImageFiles.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

using ImageReader::DecodingBudget;

const std::string keyLink = "otpauth://totp/Acme:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Acme";

// `keyLink`'s code as qrencode draws it, `scale` pixels a module, as a PNG file.
Bytes codePNG(int scale) {
    test::TempDir folder;
    const std::string path = (folder / "code.png").string();
    EXPECT_TRUE(test::drawQRCodeUncopied(keyLink.c_str(), path, scale));
    return test::readBytes(path);
}

QRCode::Image codeImage() {
    std::optional<ImageReader::RGBA> image = ImageReader::decode(codePNG(10), QRCode::maxImagePixels);
    EXPECT_TRUE(image);
    if (!image) return {};
    return {image->width, image->height, std::move(image->pixels)};
}

// Waits for what another thread does; the bound only ends a test that would otherwise hang.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool readsTheKey(const QRCode::Reading& reading) {
    return !reading.cancelled && reading.payloads.size() == 1 && toString(reading.payloads.front().view()) == keyLink;
}

TEST(DecodingBudget, ASecondReadWaitsWhileTheBudgetIsHeldAndACancelledWaitNeverDecodes) {
    DecodingBudget& budget = DecodingBudget::process();
    const Bytes file = codePNG(4);
    std::optional<DecodingBudget::Hold> held = budget.take({});
    ASSERT_TRUE(held);
    EXPECT_TRUE(budget.isHeld());

    std::future<QRCode::Reading> waiting = std::async(std::launch::async, [&] { return QRCode::read(file); });
    ASSERT_TRUE(eventually([&] { return budget.waiting() == 1; }));
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "it decoded meanwhile";
    held.reset();
    EXPECT_TRUE(readsTheKey(waiting.get()));
    EXPECT_FALSE(budget.isHeld());

    held = budget.take({});
    ASSERT_TRUE(held);
    std::stop_source cancel;
    std::future<QRCode::Reading> cancelled =
        std::async(std::launch::async, [&] { return QRCode::read(file, cancel.get_token()); });
    ASSERT_TRUE(eventually([&] { return budget.waiting() == 1; }));
    cancel.request_stop();
    const QRCode::Reading reading = cancelled.get();  // while the budget is still held here
    EXPECT_TRUE(reading.cancelled);
    EXPECT_TRUE(reading.payloads.empty());
    EXPECT_EQ(budget.waiting(), 0);
    EXPECT_TRUE(budget.isHeld());
    held.reset();

    // A cancel asked before the read starts: it never waits.
    EXPECT_TRUE(QRCode::read(file, cancel.get_token()).cancelled);
    EXPECT_TRUE(readsTheKey(QRCode::read(file)));
}

// Large images that take a while to decode, a code in a corner: each read is cancelled as soon as it holds the
// budget, stops, and the next read takes the budget.
TEST(DecodingBudget, AReadCancelledWhileItDecodesStopsAndGivesTheBudgetBack) {
    const QRCode::Image code = codeImage();
    const test::LargeCanvas canvas{8192, 8192, code, 6000, 6000};
    const struct {
        const char* name;
        Bytes file;
    } images[] = {
        {"interlaced PNG", test::encodeLargePNG(canvas, {.grey = true, .interlaced = true, .compression = 1})},
        {"progressive JPEG", test::encodeLargeJPEG(canvas, {.colours = test::JPEGColours::grey, .progressive = true})},
    };
    DecodingBudget& budget = DecodingBudget::process();
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        ASSERT_TRUE(readsTheKey(QRCode::read(image.file)));
        std::stop_source cancel;
        std::future<QRCode::Reading> reading =
            std::async(std::launch::async, [&] { return QRCode::read(image.file, cancel.get_token()); });
        ASSERT_TRUE(eventually([&] { return budget.isHeld(); }));
        cancel.request_stop();
        const QRCode::Reading stopped = reading.get();
        EXPECT_TRUE(stopped.cancelled);
        EXPECT_TRUE(stopped.payloads.empty());
        EXPECT_FALSE(budget.isHeld());
    }
}

}  // namespace
}  // namespace drovane
