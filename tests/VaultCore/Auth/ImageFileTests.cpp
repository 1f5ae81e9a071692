// A file given as an image, read within its bound: only a plain file, judged by what was opened and by what it
// held, a piece at a time until a cancel. What the process read is told by the kernel's count of bytes it read
// (/proc/self/io), so a refusal is seen to read nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Auth/ImageFile.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

using ImageFile::Outcome;

// The bytes this process has read from files so far, its reads of this count included.
size_t bytesRead() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

// The bytes `read` read, give or take a few: reading the count reads its own text, whose length may change by a
// digit.
template <typename Read>
long long bytesReadBy(Read read) {
    const auto first = static_cast<long long>(bytesRead());
    const auto counting = static_cast<long long>(bytesRead()) - first;
    read();
    return static_cast<long long>(bytesRead()) - first - 2 * counting;
}
constexpr long long nothing = 8;  // the give or take

TEST(ImageFile, ReadsAPlainFileWithinTheBoundWhole) {
    test::TempDir folder;
    const std::string path = (folder / "code.png").string();
    Bytes content(3 * ImageFile::pieceBytes + 17);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
    test::writeBytes(path, content);
    for (size_t bound : {content.size(), content.size() + 1, size_t(64) << 20}) {
        SCOPED_TRACE(bound);
        const ImageFile::Contents read = ImageFile::read(path, bound);
        ASSERT_EQ(read.outcome, Outcome::read);
        EXPECT_TRUE(std::equal(content.begin(), content.end(), read.view().begin(), read.view().end()));
    }
}

// Neither a folder, a pipe (which would wait for a writer), a device (/dev/zero never ends) nor a link to one is
// read: nothing is read from them at all.
TEST(ImageFile, ReadsNothingButAPlainFile) {
    test::TempDir folder;
    const std::filesystem::path pipe = folder / "pipe.png", link = folder / "zero.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", link);
    for (const std::filesystem::path& path : {folder.path(), pipe, std::filesystem::path("/dev/zero"), link}) {
        SCOPED_TRACE(path.string());
        const size_t read = bytesReadBy([&] {
            const ImageFile::Contents contents = ImageFile::read(path, size_t(64) << 20);
            EXPECT_EQ(contents.outcome, Outcome::notAFile);
            EXPECT_EQ(contents.size, 0u);
        });
        EXPECT_LE(read, nothing);
    }
}

// A file longer than the bound is refused by its size before a byte of it is read, however large (a sparse file of
// 2 GiB); one whose size said nothing of what it holds (a file of /proc says 0) is read no further than the bound and
// a piece, and refused once it holds more: /proc/self/pagemap, which never ends and takes reads only in whole
// entries of 8 bytes, too.
TEST(ImageFile, RefusesAFileLongerThanTheBoundReadingNoMoreThanTheBound) {
    test::TempDir folder;
    const std::string sparse = (folder / "video.png").string();
    test::writeSparse(sparse, size_t(1) << 31);
    EXPECT_LE(bytesReadBy([&] { EXPECT_EQ(ImageFile::read(sparse, size_t(64) << 20).outcome, Outcome::tooLarge); }),
              nothing);

    const std::string status = "/proc/self/status";
    struct stat said {};
    ASSERT_EQ(::stat(status.c_str(), &said), 0);
    ASSERT_EQ(said.st_size, 0);
    const size_t whole = test::readBytes(status).size();
    ASSERT_GT(whole, 200u);
    EXPECT_EQ(ImageFile::read(status, 100).outcome, Outcome::tooLarge);
    EXPECT_EQ(ImageFile::read(status, 64 << 10).outcome, Outcome::read);

    const size_t bound = size_t(64) << 20;
    const auto endless = static_cast<long long>(bound + ImageFile::pieceBytes);
    EXPECT_LE(bytesReadBy([&] { EXPECT_EQ(ImageFile::read("/proc/self/pagemap", bound).outcome, Outcome::tooLarge); }),
              endless + nothing);
}

// A file that cannot be opened, or not read to its end, is unopened: one that has gone, and /proc/self/mem, which
// the kernel refuses to read where nothing is mapped (its start).
TEST(ImageFile, SaysAFileThatCannotBeReadToItsEndIsUnopened) {
    test::TempDir folder;
    for (const std::filesystem::path& path : {folder / "gone.png", std::filesystem::path("/proc/self/mem")}) {
        SCOPED_TRACE(path.string());
        const ImageFile::Contents read = ImageFile::read(path, size_t(64) << 20);
        EXPECT_EQ(read.outcome, Outcome::unopened);
        EXPECT_EQ(read.size, 0u);
    }
}

// A cancel stops the read before its next piece: asked first, nothing is read.
TEST(ImageFile, ACancelStopsTheRead) {
    test::TempDir folder;
    const std::string path = (folder / "photo.jpg").string();
    test::writeBytes(path, Bytes(4 * ImageFile::pieceBytes, 0xAB));
    std::stop_source cancel;
    cancel.request_stop();
    EXPECT_LE(bytesReadBy([&] {
                  const ImageFile::Contents read = ImageFile::read(path, size_t(64) << 20, cancel.get_token());
                  EXPECT_EQ(read.outcome, Outcome::cancelled);
                  EXPECT_EQ(read.size, 0u);
              }),
              nothing);
}

}  // namespace
}  // namespace drovane
