/*
 * Tests UpdateVerification, which checks an archive against an UpdateOffer carrying its size,
 * lower-case hex SHA-256 and Base64 signature. It returns the digest when the checks pass and
 * nullopt otherwise. signedArchive builds a 10000-byte archive with an offer that matches it under
 * a given key, and the tests alter one part of the archive or offer at a time. verifyFile is also
 * checked reading from disk, and FileSnapshot is checked to keep the bytes it read after the file
 * is rewritten.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/FileSnapshot.h"
#include "Support/ErrorChecks.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "Support/UpdateServerStandIn.h"
#include "Update/UpdateVerification.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using test::SigningKey;

// An archive paired with the offer that describes it.
struct Signed {
    Bytes archive;
    UpdateOffer offer;
};

Signed signedArchive(const SigningKey& key) {
    Signed result;
    result.archive.resize(10000);
    // Pattern fill; for example i = 97 gives 97*13 + 1 = 1262, stored as 1262 mod 256 = 238.
    for (size_t i = 0; i < result.archive.size(); ++i) result.archive[i] = static_cast<uint8_t>(i * 13 + i / 97);
    result.offer.version = *AppVersion::parse("2.0");
    result.offer.size = static_cast<int64_t>(result.archive.size());
    result.offer.sha256 = UpdateVerification::sha256(result.archive);
    result.offer.signature = key.signBase64(result.archive);
    return result;
}

TEST(UpdateVerification, Sha256IsLowerCaseHex) {
    // The SHA-256 of "abc" is a standard test vector, and comparing the whole string also checks
    // that the letters are lower case.
    EXPECT_EQ(UpdateVerification::sha256(asBytes("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UpdateVerification, OnlyTheOfferedSignedArchivePasses) {
    const SigningKey key = SigningKey::generate(), otherKey = SigningKey::generate();
    const Signed good = signedArchive(key);
    const std::string publicKey = key.publicKeyBase64();
    // The unaltered pair must pass and return its digest before the refusals below mean anything.
    ASSERT_EQ(UpdateVerification::verify(good.archive, good.offer, publicKey), good.offer.sha256);

    struct Case {
        const char* name;
        Bytes archive;
        UpdateOffer offer;
    };
    std::vector<Case> cases;
    // Each case starts from a copy of the good archive and offer and applies a single change, so
    // that change alone explains a refusal.
    auto add = [&](const char* name, auto change) {
        Case c{name, good.archive, good.offer};
        change(c);
        cases.push_back(std::move(c));
    };
    add("one changed byte", [](Case& c) { c.archive[5000] ^= 0x01; });
    add("one byte short", [](Case& c) { c.archive.pop_back(); });
    add("offered size differs", [](Case& c) { c.offer.size += 1; });
    // Replaces the last hex digit with a different valid digit, so the digest keeps its form but
    // no longer matches.
    add("offered digest differs", [](Case& c) { c.offer.sha256[63] = c.offer.sha256[63] == '0' ? '1' : '0'; });
    add("signed with another key", [&](Case& c) { c.offer.signature = otherKey.signBase64(c.archive); });
    // A consistent offer for other bytes: the size and digest pass, the signature does not.
    add("re-hashed changed archive", [](Case& c) {
        c.archive[0] ^= 0x80;
        c.offer.sha256 = UpdateVerification::sha256(c.archive);
    });
    for (const Case& c : cases)
        EXPECT_EQ(UpdateVerification::verify(c.archive, c.offer, publicKey), std::nullopt) << c.name;
}

TEST(UpdateVerification, AFileIsReadWholeAndAMissingOneIsAnIOError) {
    const SigningKey key = SigningKey::generate();
    const Signed good = signedArchive(key);
    test::TempDir dir;
    test::writeBytes(dir / "archive", good.archive);
    // Reading the file must give the same result as verifying the bytes in memory.
    EXPECT_EQ(UpdateVerification::verifyFile(dir / "archive", good.offer, key.publicKeyBase64()), good.offer.sha256);
    test::writeBytes(dir / "empty", {});
    // An empty file is read without error but is refused, since its size and digest do not match
    // the offer.
    EXPECT_EQ(UpdateVerification::verifyFile(dir / "empty", good.offer, key.publicKeyBase64()), std::nullopt);
    EXPECT_EQ(test::ioErrorText([&] { UpdateVerification::verifyFile(dir / "gone", good.offer, "k"); }),
              "open: No such file or directory");
}

// The bytes that are checked are the bytes that are used: writes to the file after it was read change nothing in
// the copy (a private mapping of the file would show them).
TEST(UpdateVerification, ASnapshotKeepsTheBytesItReadWhateverHappensToTheFile) {
    test::TempDir dir;
    const fs::path file = dir / "archive";
    test::writeBytes(file, toBytes("checked bytes"));
    // Reads the file once now; the writes below must not show through this snapshot.
    const FileSnapshot snapshot(file, 100);
    {
        // Opening for input and output together overwrites the first seven bytes in place without
        // truncating, so the file becomes "CHANGED bytes".
        std::fstream same(file, std::ios::in | std::ios::out | std::ios::binary);  // the same file, written in place
        same << "CHANGED";
    }
    ASSERT_EQ(test::readText(file), "CHANGED bytes");
    EXPECT_EQ(toString(snapshot.bytes()), "checked bytes");

    // The second argument bounds the size read: the 13-byte file passes with 13 and fails with
    // "File too large" at 12.
    EXPECT_EQ(toString(FileSnapshot(file, 13).bytes()), "CHANGED bytes");
    EXPECT_EQ(test::ioErrorText([&] { FileSnapshot(file, 12); }), "read: File too large");
    EXPECT_EQ(test::ioErrorText([&] { FileSnapshot(dir.path(), 100); }), "open: Invalid argument");
}

}  // namespace
}  // namespace drovane
