#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Browser/NativeMessageFraming.h"
#include "Support/ErrorChecks.h"
#include "Support/MemoryScan.h"
#include "VaultError.h"

namespace drovane {
namespace {

using NativeMessageFraming::Decoder;

std::string decoderError(Decoder& decoder) {
    return test::ioErrorText([&] { decoder.next(); });
}

Bytes announcing(uint32_t length) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

TEST(NativeMessageFraming, FramePrefixesLittleEndianLength) {
    EXPECT_EQ(NativeMessageFraming::frame(toBytes("abc")), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(NativeMessageFraming::frame({}), (Bytes{0, 0, 0, 0}));
    const Bytes framed = NativeMessageFraming::frame(Bytes(0x10203, 'x'));
    ASSERT_EQ(framed.size(), 4u + 0x10203);
    EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 4), (Bytes{0x03, 0x02, 0x01, 0x00}));
}

TEST(NativeMessageFraming, FrameRefusesPayloadLengthBeyondFourBytes) {
    // Address space only: the length check must come before any byte is read.
    const size_t size = size_t{1} << 32;
    void* region = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    try {
        NativeMessageFraming::frame(ByteView(static_cast<const uint8_t*>(region), size));
        ADD_FAILURE() << "no error";
    } catch (const VaultError& error) {
        EXPECT_EQ(std::string(error.what()), "native message too large (4294967296 bytes)");
    }
    ::munmap(region, size);
}

TEST(NativeMessageFraming, ZeroLengthFrameIsAnEmptyPayload) {
    Decoder decoder;
    decoder.append(Bytes{0, 0, 0});
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.append(Bytes{0});
    EXPECT_EQ(decoder.next(), Bytes{});
    EXPECT_EQ(decoder.next(), std::nullopt);
}

TEST(NativeMessageFraming, TwoFramesInOneAppendComeOutInOrder) {
    Bytes both = NativeMessageFraming::frame(toBytes("{\"id\":1}"));
    Bytes second = NativeMessageFraming::frame(toBytes("second"));
    both.insert(both.end(), second.begin(), second.end());
    Decoder decoder;
    decoder.append(both);
    EXPECT_EQ(decoder.next(), toBytes("{\"id\":1}"));
    EXPECT_EQ(decoder.next(), toBytes("second"));
    EXPECT_EQ(decoder.next(), std::nullopt);
}

TEST(NativeMessageFraming, FrameSplitIntoSingleBytesCompletesOnLastByte) {
    const Bytes payload = toBytes("not json at all");
    const Bytes framed = NativeMessageFraming::frame(payload);
    Decoder decoder;
    for (size_t i = 0; i + 1 < framed.size(); ++i) {
        decoder.append(ByteView(&framed[i], 1));
        ASSERT_EQ(decoder.next(), std::nullopt) << "after byte " << i;
    }
    decoder.append(ByteView(&framed.back(), 1));
    EXPECT_EQ(decoder.next(), payload);
    EXPECT_EQ(decoder.next(), std::nullopt);
}

TEST(NativeMessageFraming, AcceptsExactlyMaxLength) {
    Decoder decoder;
    decoder.append(announcing(NativeMessageFraming::maxLength));
    decoder.append(Bytes(NativeMessageFraming::maxLength - 1, 'x'));
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.append(toBytes("y"));
    auto payload = decoder.next();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->size(), NativeMessageFraming::maxLength);
    EXPECT_EQ(payload->back(), 'y');
}

// A peer may park all but the last byte of a frame; what it then holds is the frame's size, not a doubled buffer.
TEST(NativeMessageFraming, BufferNeverGrowsPastTheDeclaredFrameWhileItArrivesInReads) {
    constexpr size_t read = 65536;  // what the bridge reads at a time
    for (const size_t length : {size_t{NativeMessageFraming::maxLength}, size_t{300'000}, read + 1, size_t{10}}) {
        SCOPED_TRACE(length);
        Decoder decoder;
        const Bytes framed = NativeMessageFraming::frame(Bytes(length, 'x'));
        for (size_t at = 0; at + 1 < framed.size(); at += read) {
            decoder.append(ByteView(framed).subspan(at, std::min(read, framed.size() - 1 - at)));
            EXPECT_LE(decoder.capacity(), framed.size()) << "after " << decoder.buffered() << " bytes";
        }
        EXPECT_EQ(decoder.next(), std::nullopt);
        decoder.append(ByteView(framed).last(1));
        EXPECT_EQ(decoder.next(), Bytes(length, 'x'));
    }
    // Bytes beyond the first frame still find room.
    Decoder decoder;
    decoder.append(NativeMessageFraming::frame(toBytes("ab")));
    const Bytes both = NativeMessageFraming::frame(toBytes("cdefgh"));
    decoder.append(both);
    EXPECT_EQ(decoder.next(), toBytes("ab"));
    EXPECT_EQ(decoder.next(), toBytes("cdefgh"));
}

TEST(NativeMessageFraming, RefusesOversizedHeaderBeforePayloadAndKeepsRefusing) {
    Decoder decoder;
    decoder.append(announcing(NativeMessageFraming::maxLength + 1));
    EXPECT_EQ(decoderError(decoder), "native message too large (1048577 bytes)");
    decoder.append(Bytes(NativeMessageFraming::maxLength + 1));
    EXPECT_EQ(decoderError(decoder), "native message too large (1048577 bytes)");

    Decoder largest;
    largest.append(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(decoderError(largest), "native message too large (4294967295 bytes)");
}

TEST(NativeMessageFraming, RoundTripKeepsEveryByteAndTheRestOfTheStream) {
    Bytes payload;
    for (int i = 0; i < 256; ++i) payload.push_back(static_cast<uint8_t>(i));
    Bytes stream = NativeMessageFraming::frame(payload);
    stream.insert(stream.end(), {5, 0, 0, 0, 'h', 'e'});
    Decoder decoder;
    decoder.append(stream);
    EXPECT_EQ(decoder.next(), payload);
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.append(toBytes("llo"));
    EXPECT_EQ(decoder.next(), toBytes("hello"));
}

// A "save" request carries a password; once the decoder has handed the frame out, no copy of it may stay in memory
// the decoder owns or let go, whether the buffer moved the rest of the stream to its front, grew into a larger
// block, or went away with a frame half received.
TEST(NativeMessageFraming, LeavesNoCopyOfAPasswordBehindWhenItCompactsGrowsOrGoes) {
    static constexpr char password[] = "Pw-canary-7Hq2xV9mLk3RtZ-w0";
    // The frame is built on the stack (not searched), the password copied in from the program's constants.
    struct StackFrame {
        std::array<uint8_t, 600> bytes{};
        StackFrame() {
            const uint32_t length = bytes.size() - 4;
            std::memcpy(bytes.data(), &length, 4);
            std::memset(bytes.data() + 4, ' ', length);
            std::memcpy(bytes.data() + 100, password, sizeof password - 1);
        }
        ~StackFrame() { sodium_memzero(bytes.data(), bytes.size()); }
        ByteView whole() const { return bytes; }
    };
    const auto leftBehind = [] { return test::findInMemory(test::tailOf(password, 12)); };
    const auto take = [](Decoder& decoder) {
        std::optional<Bytes> payload = decoder.next();
        ASSERT_TRUE(payload);
        wipe(*payload);
    };

    {  // compaction: another frame follows in the same read
        StackFrame frame;
        Decoder decoder;
        const uint8_t empty[4] = {0, 0, 0, 0};
        decoder.append(frame.whole());
        decoder.append(ByteView(empty, 4));
        take(decoder);
        EXPECT_EQ(leftBehind(), std::vector<std::string>()) << "after the frame was taken out";
        EXPECT_EQ(decoder.buffered(), 4u);
    }
    EXPECT_EQ(leftBehind(), std::vector<std::string>()) << "after the decoder went";
    {  // growth: the frame arrives in pieces, the buffer grows more than once
        StackFrame frame;
        Decoder decoder;
        for (size_t at = 0; at < frame.bytes.size(); at += 150)
            decoder.append(frame.whole().subspan(at, std::min<size_t>(150, frame.bytes.size() - at)));
        take(decoder);
        EXPECT_EQ(leftBehind(), std::vector<std::string>()) << "after growing";
    }
    {  // release with half a frame received, as when the connection closes
        StackFrame frame;
        auto decoder = std::make_unique<Decoder>();
        decoder->append(frame.whole().first(300));
        decoder.reset();
        EXPECT_EQ(leftBehind(), std::vector<std::string>()) << "after going with half a frame";
        Decoder replaced;
        replaced.append(frame.whole().first(300));
        replaced = Decoder();
        EXPECT_EQ(leftBehind(), std::vector<std::string>()) << "after being replaced";
    }
}

}  // namespace
}  // namespace drovane
