/*
 * Tests that WebPContainer::firstFrame finds the chunks of a WebP file's first frame, and that
 * those chunks are a span inside the caller's bytes. Files come from the encoder or are put
 * together from hand-made chunks with the test support builders. The first test covers simple
 * lossy and lossless files, extended files with a VP8X chunk, alpha and metadata, and animations,
 * where the frame is the chunks inside the first ANMF chunk after its 16-byte header. The second
 * test expects every malformed file to come back broken. The third walks two million empty chunks
 * and checks that a stop already requested gives cancelled.
 */
#include <gtest/gtest.h>

#include <string>

#include "Auth/WebPContainer.h"
#include "Support/ImageFiles.h"
#include "Support/WebPChunks.h"

using namespace drovane;
using namespace drovane::ImageReader::detail;
using test::webpChunk;
using test::webpFile;
using WebPContainer::Outcome;

namespace {

// A small picture with transparent squares, so that its lossy file keeps its alpha in a chunk of its own.
QRCode::Image checks() {
    // Sixteen by sixteen RGBA pixels, every channel 255, so the picture starts fully opaque white.
    QRCode::Image image{16, 16, Bytes(16 * 16 * 4, 255)};
    for (size_t at = 0; at < image.rgba.size(); at += 4)
        if ((at / 4 % 16 / 4 + at / 4 / 16 / 4) % 2) image.rgba[at + 3] = 0;
    return image;
}

const Bytes& lossless() {
    // Static, so each file is encoded once and every call returns the same object; cases such as
    // Bytes(lossless().begin(), lossless().end() - 1) need both iterators to come from one vector.
    static const Bytes file = test::encodeWebP(checks(), true);
    return file;
}
const Bytes& lossyWithAlpha() {
    static const Bytes file = test::encodeWebP(checks(), false);
    return file;
}
Bytes losslessImage() { return test::webpImageOf(lossless()); }
Bytes alphaAndImage() { return test::webpImageOf(lossyWithAlpha()); }
// The filler byte 7 only gives the payload some content; the size is what the cases vary.
Bytes chunkOf(const char* type, size_t bytes) { return webpChunk(type, Bytes(bytes, 7)); }
// Same dimensions as animated(), but the third argument is false, so there is no animation, and
// alpha is optional.
Bytes still(bool alpha = true) { return test::vp8xChunk(16, 16, false, alpha); }
Bytes animated() { return test::vp8xChunk(16, 16, true, true); }
Bytes frame(ByteView image) { return test::anmfChunk(16, 16, image); }

// The chunks of the first ANMF chunk's frame, after its header.
Bytes firstFrameChunks(ByteView animation) {
    for (const Bytes& chunk : test::webpChunksOf(animation))
        if (toString(ByteView(chunk).first(4)) == "ANMF") return Bytes(chunk.begin() + 8 + 16, chunk.end());
    return {};
}

// `file` with the size its RIFF header gives set to what follows the header.
void setRIFFSize(Bytes& file) {
    // The RIFF size is little-endian at offsets 4 to 7 and counts everything after those first 8
    // bytes: a 30-byte file gets 22, 0, 0, 0.
    for (int i = 0; i < 4; ++i) file[4 + i] = uint8_t((file.size() - 8) >> (8 * i));
}

// `chunk` whose size field says `size`, whatever it holds.
Bytes withSize(Bytes chunk, uint32_t size) {
    // Every chunk keeps its size in the same place: four little-endian bytes after its
    // four-character type.
    for (int i = 0; i < 4; ++i) chunk[4 + i] = uint8_t(size >> (8 * i));
    return chunk;
}

Bytes joined(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A default stop token can never be asked to stop, so these calls never come back cancelled.
WebPContainer::FirstFrame firstFrame(ByteView file) { return WebPContainer::firstFrame(file, {}); }

}  // namespace

TEST(WebPContainer, FindsTheFirstFrameInEveryFormTheContainerHas) {
    // If the encoder put the alpha inside the image chunk, the cases built on alphaAndImage would
    // test nothing about a separate ALPH chunk.
    ASSERT_EQ(toString(ByteView(alphaAndImage()).first(4)), "ALPH");  // the lossy file keeps its alpha apart
    const Bytes oddImage = webpChunk("VP8L", Bytes(11, 0));
    Bytes unpadded = webpFile({oddImage});
    // The expected frame is oddImage without its last byte, so the frame does not include a
    // chunk's padding byte; pop_back removes that padding from the end of the file.
    unpadded.pop_back();
    // Without this, the RIFF size would count the removed byte and the file would fall among the
    // broken cases.
    setRIFFSize(unpadded);
    // Two frames that differ: of identical ones the encoder writes a still file.
    const Bytes animation = test::encodeAnimatedWebP({checks(), QRCode::Image{16, 16, Bytes(16 * 16 * 4, 255)}});
    // Guards the animation case: an empty expected frame would compare equal to nothing useful.
    ASSERT_FALSE(firstFrameChunks(animation).empty());
    const struct {
        const char* name;
        Bytes file;
        Bytes frame;
    } files[] = {
        {"a simple lossless file", lossless(), losslessImage()},
        {"a simple lossy file", test::encodeWebP(QRCode::Image{8, 8, Bytes(8 * 8 * 4, 255)}, false),
         test::webpImageOf(test::encodeWebP(QRCode::Image{8, 8, Bytes(8 * 8 * 4, 255)}, false))},
        {"the encoder's file with alpha", lossyWithAlpha(), alphaAndImage()},
        {"metadata of odd sizes and unknown chunks around the image",
         webpFile({still(), chunkOf("ICCP", 3), chunkOf("ZZZZ", 0), alphaAndImage(), chunkOf("EXIF", 5),
                   chunkOf("XMP ", 9)}),
         alphaAndImage()},
        {"an image of odd size whose padding the file lacks", unpadded, Bytes(oddImage.begin(), oddImage.end() - 1)},
        {"bytes after the RIFF's end", joined({lossless(), toBytes("trailing")}), losslessImage()},
        {"the encoder's animation", animation, firstFrameChunks(animation)},
        {"an animation with chunks before its frames and an unknown chunk in its first",
         webpFile({animated(), chunkOf("ICCP", 7), test::animChunk(), chunkOf("ZZZZ", 1),
                   frame(joined({alphaAndImage(), chunkOf("ZZZZ", 3)})), frame(losslessImage())}),
         alphaAndImage()},
        {"an animation without an ANIM chunk", webpFile({animated(), frame(losslessImage())}), losslessImage()},
        {"a still file passes over frames", webpFile({still(false), frame(alphaAndImage()), losslessImage()}),
         losslessImage()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Each case has to give found, and its chunks must be byte-equal to the expected frame.
        const WebPContainer::FirstFrame found = firstFrame(f.file);
        ASSERT_EQ(found.outcome, Outcome::found);
        EXPECT_EQ(Bytes(found.chunks.begin(), found.chunks.end()), f.frame);
        // Within the file's own bytes, never a copy.
        EXPECT_TRUE(found.chunks.data() >= f.file.data() &&
                    found.chunks.data() + found.chunks.size() <= f.file.data() + f.file.size());
    }
}

// Each file here breaks a size, an order or a required chunk, and firstFrame must report broken
// rather than found.
TEST(WebPContainer, RefusesAFileWhoseChunksRunPastItsEndOrHoldNoFrameWhereTheFormatPutsIt) {
    const Bytes image = losslessImage();
    const struct {
        const char* name;
        Bytes file;
    } files[] = {
        {"nothing", {}},
        {"only the RIFF header", webpFile({})},
        {"not RIFF",
         [] {
             Bytes file = lossless();
             // Overwrites the first letter of "RIFF".
             file[0] = 'X';
             return file;
         }()},
        {"not WEBP",
         [] {
             Bytes file = lossless();
             // Byte 11 is the last letter of "WEBP", which occupies offsets 8 to 11.
             file[11] = 'X';
             return file;
         }()},
        {"a RIFF size below its WEBP", withSize(lossless(), 3)},
        {"a RIFF size past the file", Bytes(lossless().begin(), lossless().end() - 1)},
        {"a RIFF size of 4 GiB", withSize(lossless(), 0xFFFFFFFF)},
        {"a simple file of an unknown chunk first", webpFile({chunkOf("ZZZZ", 2), image})},
        {"a simple file of its alpha first", webpFile({alphaAndImage()})},
        {"an image that runs past the file", webpFile({withSize(image, uint32_t(image.size()))})},
        {"an image of 4 GiB", webpFile({withSize(image, 0xFFFFFFFF)})},
        {"a chunk before the image that runs past the file",
         webpFile({still(), withSize(chunkOf("ZZZZ", 2), 64), image})},
        {"a chunk before the image of 4 GiB", webpFile({still(), withSize(chunkOf("ZZZZ", 2), 0xFFFFFFF0), image})},
        {"half a chunk header before the image's end", webpFile({still(), chunkOf("ZZZZ", 0), Bytes{'V', 'P', '8'}})},
        {"a VP8X chunk too short", webpFile({chunkOf("VP8X", 9), image})},
        {"an extended file without an image", webpFile({still(), chunkOf("EXIF", 4), chunkOf("XMP ", 4)})},
        {"alpha, then another chunk, then the image",
         webpFile({still(), webpChunk("ALPH", Bytes(4, 0)), chunkOf("ZZZZ", 0),
                   test::webpChunksOf(lossyWithAlpha()).back()})},
        {"alpha before a lossless image", webpFile({still(), webpChunk("ALPH", Bytes(4, 0)), image})},
        {"alpha alone at the end", webpFile({still(), webpChunk("ALPH", Bytes(4, 0))})},
        {"an animation without frames", webpFile({animated(), test::animChunk(), image})},
        {"a frame shorter than its header", webpFile({animated(), webpChunk("ANMF", Bytes(15, 0))})},
        {"a frame of no image", webpFile({animated(), webpChunk("ANMF", Bytes(16, 0)), frame(image)})},
        {"a frame whose image runs past it", webpFile({animated(),
                                                       [&] {
                                                           Bytes anmf = frame(image);
                                                           // The ANMF size falls one byte short of its
                                                           // contents, so the image inside runs past the frame
                                                           // while that byte is still in the file.
                                                           return withSize(anmf, uint32_t(anmf.size() - 8 - 1));
                                                       }()})},
        {"a frame of an unknown chunk first", webpFile({animated(), frame(joined({chunkOf("ZZZZ", 0), image}))})},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(firstFrame(f.file).outcome, Outcome::broken);
    }
}

// Millions of empty chunks before the image: walked without a record of each, and a cancel is seen while they are.
TEST(WebPContainer, WalksMillionsOfChunksAndStopsWhenCancelled) {
    const Bytes empty = webpChunk("ZZZZ", {});
    std::vector<Bytes> chunks{still(false)};
    // One buffer holds all two million empty chunks, instead of two million separate vectors for
    // webpFile to join.
    chunks.push_back(Bytes(empty.size() * 2'000'000));
    for (size_t at = 0; at < chunks.back().size(); at += empty.size())
        std::copy(empty.begin(), empty.end(), chunks.back().begin() + ptrdiff_t(at));
    chunks.push_back(losslessImage());
    const Bytes file = webpFile(chunks);

    const WebPContainer::FirstFrame found = firstFrame(file);
    ASSERT_EQ(found.outcome, Outcome::found);
    EXPECT_EQ(Bytes(found.chunks.begin(), found.chunks.end()), losslessImage());

    std::stop_source cancel;
    // The stop is requested before the call, so any check of the token during the walk sees it,
    // and the result is cancelled even though an image follows.
    cancel.request_stop();
    EXPECT_EQ(WebPContainer::firstFrame(file, cancel.get_token()).outcome, Outcome::cancelled);
}
