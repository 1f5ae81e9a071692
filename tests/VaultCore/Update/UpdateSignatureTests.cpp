/*
 * Checks UpdateSignature::verify against real Ed25519 keys and signatures made by the openssl
 * command line tool. Each fixture run generates a fresh key pair in a temporary folder, writes a
 * 100000-byte patterned archive and signs it with openssl. It keeps the archive bytes, the Base64
 * signature and the Base64 raw public key for the tests. The tests then flip, drop or swap inputs
 * and expect verify to accept only the untouched archive with its own signature and key.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "Update/UpdateSignature.h"

using namespace drovane;
namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

namespace {

// Returns a copy one zero byte longer, used to build the 65-byte signature and 33-byte key cases
// from valid ones.
Bytes withExtraByte(Bytes bytes) {
    bytes.push_back(0);
    return bytes;
}

// Fails the current test with the command printed when its exit status is not zero; since
// ASSERT_EQ sits in a void helper, a failure returns only from run and the caller goes on.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// An Ed25519 key pair made by OpenSSL, as the release process makes them.
struct SigningKey {
    fs::path privateKey;
    std::string publicKeyBase64;  // the raw 32-byte key
};

// Generates a PEM private key named after `name` in `dir` and exports its public half as DER. It
// keeps only the last 32 bytes, Base64-encoded, which is the form verify takes.
SigningKey makeKey(const test::TempDir& dir, const std::string& name) {
    SigningKey key{dir / (name + ".pem"), {}};
    fs::path publicDER = dir / (name + ".pub.der");
    run("openssl genpkey -algorithm ed25519 -out " + key.privateKey.string());
    run("openssl pkey -in " + key.privateKey.string() + " -pubout -outform DER -out " + publicDER.string());
    Bytes der = readBytes(publicDER);
    EXPECT_EQ(der.size(), 44u);  // SubjectPublicKeyInfo header + 32 key bytes
    key.publicKeyBase64 = base64Encode(ByteView(der).last(32));
    return key;
}

// Signs the whole file in openssl's raw-input mode and returns the signature Base64-encoded; the
// signature file is named after the signed file, so signing the same file twice overwrites it.
std::string sign(const test::TempDir& dir, const SigningKey& key, const fs::path& file) {
    fs::path signature = dir / (file.filename().string() + ".sig");
    run("openssl pkeyutl -sign -rawin -inkey " + key.privateKey.string() + " -in " + file.string() + " -out " +
        signature.string());
    return base64Encode(readBytes(signature));
}

class UpdateSignatureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        key = makeKey(dir, "release");
        archive.resize(100000);
        // A patterned fill rather than a constant one; for example i = 251 gives 251*7 + 1 = 1758,
        // stored as 1758 mod 256 = 222.
        for (size_t i = 0; i < archive.size(); ++i) archive[i] = static_cast<uint8_t>(i * 7 + i / 251);
        writeBytes(dir / "Drovane-2.0.tar.xz", archive);
        signature = sign(dir, key, dir / "Drovane-2.0.tar.xz");
    }

    test::TempDir dir;
    SigningKey key;
    Bytes archive;
    std::string signature;
};

}  // namespace

TEST_F(UpdateSignatureTest, AcceptsAFileSignedByOpenSSL) {
    EXPECT_TRUE(UpdateSignature::verify(archive, signature, key.publicKeyBase64));
    // Texts copied from a plist or a feed may carry spaces and line breaks around them.
    EXPECT_TRUE(UpdateSignature::verify(archive, signature + "\n", " " + key.publicKeyBase64 + "\r\n"));
}

TEST_F(UpdateSignatureTest, RefusesAFileWithOneChangedByte) {
    // Flips the lowest bit of the first, middle and last byte, so a change at either end or in
    // between must be noticed.
    for (size_t position : {size_t(0), archive.size() / 2, archive.size() - 1}) {
        Bytes changed = archive;
        changed[position] ^= 0x01;
        EXPECT_FALSE(UpdateSignature::verify(changed, signature, key.publicKeyBase64)) << position;
    }
    Bytes truncated(archive.begin(), archive.end() - 1);
    EXPECT_FALSE(UpdateSignature::verify(truncated, signature, key.publicKeyBase64));
}

TEST_F(UpdateSignatureTest, RefusesASignatureUnderAnotherKey) {
    SigningKey other = makeKey(dir, "other");
    EXPECT_FALSE(UpdateSignature::verify(archive, signature, other.publicKeyBase64));
    // Both directions: the right signature under a wrong key, and a signature by the other key
    // under the right one.
    EXPECT_FALSE(UpdateSignature::verify(archive, sign(dir, other, dir / "Drovane-2.0.tar.xz"), key.publicKeyBase64));
}

TEST_F(UpdateSignatureTest, RefusesMalformedKeysAndSignatures) {
    // The decoded bytes are the base for the wrong-length cases below.
    Bytes signatureBytes = *base64Decode(signature);
    Bytes keyBytes = *base64Decode(key.publicKeyBase64);
    struct Case {
        const char* name;
        std::string signature;
        std::string publicKey;
    };
    const Case cases[] = {
        {"signature not Base64", "*" + signature.substr(1), key.publicKeyBase64},
        {"key not Base64", signature, "*" + key.publicKeyBase64.substr(1)},
        {"empty signature", "", key.publicKeyBase64},
        {"empty key", signature, ""},
        {"63-byte signature", base64Encode(ByteView(signatureBytes).first(63)), key.publicKeyBase64},
        {"65-byte signature", base64Encode(withExtraByte(signatureBytes)), key.publicKeyBase64},
        {"31-byte key", signature, base64Encode(ByteView(keyBytes).first(31))},
        {"33-byte key", signature, base64Encode(withExtraByte(keyBytes))},
        {"line break inside", signature.substr(0, 40) + "\n" + signature.substr(40), key.publicKeyBase64},
    };
    // Every case must be refused; the case name is printed on failure to show which one passed.
    for (const Case& c : cases) EXPECT_FALSE(UpdateSignature::verify(archive, c.signature, c.publicKey)) << c.name;
}
