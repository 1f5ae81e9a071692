/*
 * Exercises SafeFile::readRegular, which returns a file's bytes, returns nullopt when nothing
 * exists at the path, and throws SyncError for anything that is not a regular file within the size
 * cap or that cannot be examined. The helpers build each case on disk inside a TempDir. Thrown
 * errors are compared by their full text, so the expected messages must match the library's
 * wording exactly.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "Store/SafeFile.h"
#include "Support/TempDir.h"
#include "Sync/SyncError.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file of `size` bytes without writing them all (a sparse file reads as zeros).
void makeSizedFile(const fs::path& path, uint64_t size) {
    // resize_file needs an existing file, so an empty one is created first and then extended.
    writeFile(path, "");
    fs::resize_file(path, size);
}

// Only the last path component appears in the message, so /dev/null is reported as "null".
std::string refusal(const std::string& name) {
    return "Remote error 0: " + name + " is not a plain file of a sensible size; refusing to read it.";
}

// Expects readRegular to throw `expected` (compared by its text).
void expectThrows(const fs::path& path, const std::string& expected) {
    try {
        // Any return, whether bytes or nullopt, counts as a failure here.
        SafeFile::readRegular(path);
        ADD_FAILURE() << "read " << path;
    } catch (const SyncError& e) {
        EXPECT_EQ(e.what(), expected) << path;
    }
}

}  // namespace

TEST(SafeFile, ReadsPlainFilesAndFindsNothingWhereNothingIs) {
    test::TempDir dir;
    // The explicit length of 15 keeps the zero byte and the text after it; without it the string
    // would end at the zero.
    writeFile(dir / "a.vitem", std::string("bytes\0with zero", 15));
    writeFile(dir / "empty", "");
    EXPECT_EQ(SafeFile::readRegular(dir / "a.vitem"), toBytes(std::string("bytes\0with zero", 15)));
    EXPECT_EQ(SafeFile::readRegular(dir / "empty"), Bytes{});
    EXPECT_EQ(SafeFile::readRegular(dir / "missing"), std::nullopt);
    // A missing parent folder is also treated as absence, unlike a parent that is a regular file
    // (see the last test).
    EXPECT_EQ(SafeFile::readRegular(dir / "missing-folder" / "x"), std::nullopt);
}

TEST(SafeFile, RefusesEverythingButAPlainFile) {
    test::TempDir dir;
    writeFile(dir / "target", "secret elsewhere");
    // The link points at a real regular file and is still refused, so links are not followed.
    fs::create_symlink(dir / "target", dir / "link.vitem");
    fs::create_symlink(dir / "nowhere", dir / "dangling.vitem");
    fs::create_directory(dir / "folder.vitem");
    ASSERT_EQ(::mkfifo((dir / "fifo.vitem").c_str(), 0600), 0);

    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.vitem").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const char* name : {"link.vitem", "dangling.vitem", "folder.vitem", "fifo.vitem", "socket.vitem"})
        expectThrows(dir / name, refusal(name));
    // /dev/null is a character device.
    expectThrows("/dev/null", refusal("null"));
    ::close(sock);
}

TEST(SafeFile, ReadsUpTo32MiBAndRefusesOneByteMore) {
    test::TempDir dir;
    // 33554432 is 32 × 1024 × 1024, exactly at the cap; the next file is one byte over it.
    makeSizedFile(dir / "limit", 33554432);
    makeSizedFile(dir / "over", 33554433);
    auto data = SafeFile::readRegular(dir / "limit");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 33554432u);
    expectThrows(dir / "over", refusal("over"));
}

TEST(SafeFile, FailureToExamineThePathIsANetworkErrorNotAbsence) {
    test::TempDir dir;
    writeFile(dir / "plain", "x");
    // "plain" is a regular file, so looking up a name below it fails with "Not a directory" rather
    // than "no such file", and that failure surfaces as a network-kind error instead of nullopt.
    expectThrows(dir / "plain" / "below", "Network error: below: Not a directory");
}
