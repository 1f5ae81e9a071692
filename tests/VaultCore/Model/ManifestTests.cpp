/*
 * Tests the signed manifest file, which is a JSON body with deviceID, generation, headerHash and a
 * versions table keyed by item ID, followed by an HMAC-SHA256 tag. ManifestFile encodes and
 * decodes the whole file, and Manifest holds the fields and reads bodies without a tree.
 * ManifestText keeps a body text that can be edited between writes. The tests hold each of these
 * byte for byte to what the JSON library writes and reads. Changed bytes, truncations, wrong keys
 * and malformed bodies are checked for the VaultError kind they raise.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "Crypto/Hash.h"
#include "Crypto/SecureBytes.h"
#include "Model/JSONCoding.h"
#include "Model/Manifest.h"
#include "Model/ManifestFile.h"
#include "Model/ManifestText.h"
#include "Support/ErrorChecks.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "VaultError.h"

using namespace drovane;
using test::errorKindOf;

namespace {

// Key bytes count up from `fill` and wrap past 255, so keys made with fills 1 and 2 differ in
// every byte.
SecureBytes keyOf(uint8_t fill, size_t count = 32) {
    SecureBytes key(count);
    for (uint8_t& byte : key.mutableView()) byte = fill++;
    return key;
}

const UUID itemA = *UUID::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
const UUID itemB = *UUID::parse("11111111-2222-3333-4444-555555555555");

// Generation 7, a fixed device ID, the SHA-256 of "header" and two items. set takes the version
// first and the item second.
Manifest sampleManifest() {
    Manifest manifest(7, *UUID::parse("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"), ManifestFile::sha256(asBytes("header")),
                      {});
    manifest.set(3, itemA);
    manifest.set(1, itemB);
    return manifest;
}

}  // namespace

TEST(Manifest, WritesCompactSortedJSONAndTag) {
    Manifest manifest = sampleManifest();
    SecureBytes key = keyOf(1);
    Bytes file = ManifestFile::encode(manifest, key);
    ASSERT_GT(file.size(), ManifestFile::macBytes);
    // The body is everything before the last macBytes bytes. The expected text has its keys
    // sorted, item IDs in upper case and no blanks.
    std::string body = toString(ByteView(file).first(file.size() - ManifestFile::macBytes));
    EXPECT_EQ(body, R"({"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","generation":7,"headerHash":")" +
                        base64Encode(manifest.headerHash) +
                        R"(","versions":{"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0":3,)"
                        R"("11111111-2222-3333-4444-555555555555":1}})");
    EXPECT_EQ(ManifestFile::decode(file, key), manifest);
}

// The manifest is written without a JSON tree; it must still be byte for byte what the JSON library writes,
// also for keys a received manifest may carry that need escaping.
TEST(Manifest, WritesWhatTheJSONLibraryWrites) {
    // The third table's keys need escaping or care: a quote, a backslash, a tab, an embedded NUL
    // (kept because the std::string is given nine characters), DEL, and a two-byte UTF-8
    // character.
    const std::vector<std::map<std::string, uint64_t>> tables = {
        {},
        {{itemA.uuidString(), UINT64_MAX}, {itemB.uuidString(), 0}},
        {{"quote\"", 1}, {"back\\slash", 5}, {std::string("tab\tnul\0x", 9), 2}, {"del\x7f", 3}, {"caf\xc3\xa9", 4}},
    };
    const SecureBytes key = keyOf(3);
    for (const auto& versions : tables) {
        // UINT64_MAX as the generation and as a version checks that the largest values come out as
        // the library writes them.
        Manifest manifest(UINT64_MAX, itemA, ManifestFile::sha256(asBytes("h")), versions);
        Bytes file = ManifestFile::encode(manifest, key);
        const JSONCoding::JSON tree = {{"deviceID", itemA.uuidString()},
                                       {"generation", UINT64_MAX},
                                       {"headerHash", base64Encode(manifest.headerHash)},
                                       {"versions", versions}};
        EXPECT_EQ(toString(ByteView(file).first(file.size() - ManifestFile::macBytes)),
                  toString(JSONCoding::encode(tree)));
        EXPECT_EQ(ManifestFile::decode(file, key), manifest);
    }
    // A key that is not valid UTF-8 makes encoding throw, and any exception type is accepted.
    Manifest invalidUTF8(1, itemA, {}, {{"\xff", 1}});
    EXPECT_ANY_THROW(ManifestFile::encode(invalidUTF8, key));
}

TEST(Manifest, TagIsHMACSHA256AsOpenSSLComputesIt) {
    test::TempDir dir;
    SecureBytes key = keyOf(0xA0);
    Bytes file = ManifestFile::encode(sampleManifest(), key);
    ByteView body = ByteView(file).first(file.size() - ManifestFile::macBytes);
    std::ofstream(dir / "body", std::ios::binary).write(reinterpret_cast<const char*>(body.data()), body.size());

    // The openssl command-line tool computes the HMAC of the same body with the same hex key. An
    // exit status other than 0 stops the test before the tags are compared.
    auto openssl = test::runProgram({"openssl", "dgst", "-sha256", "-mac", "HMAC", "-macopt",
                                     "hexkey:" + hexEncode(key.view()), "-binary", (dir / "body").string()});
    ASSERT_EQ(openssl.exitStatus, 0);
    Bytes tag = toBytes(openssl.output);
    EXPECT_EQ(hexEncode(tag), hexEncode(ByteView(file).last(ManifestFile::macBytes)));
}

TEST(Manifest, RefusesEveryChangedByteAndEveryTruncation) {
    SecureBytes key = keyOf(1);
    const Bytes file = ManifestFile::encode(sampleManifest(), key);
    // Flipping the lowest bit of each byte in turn, whether in the body or in the tag, must be
    // reported as a corrupt manifest, never as another kind and never as a success.
    for (size_t i = 0; i < file.size(); ++i) {
        Bytes changed = file;
        changed[i] ^= 0x01;
        EXPECT_EQ(errorKindOf([&] { ManifestFile::decode(changed, key); }), VaultError::Kind::corruptManifest) << i;
    }
    // Every prefix, from the empty file up to one byte short, is refused the same way, including
    // prefixes shorter than the tag itself.
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_EQ(errorKindOf([&] { ManifestFile::decode(ByteView(file).first(length), key); }),
                  VaultError::Kind::corruptManifest)
            << length;
}

TEST(Manifest, RefusesAnotherKeyAndWrongKeyLengths) {
    const Bytes file = ManifestFile::encode(sampleManifest(), keyOf(1));
    // A 32-byte key of another value fails as a corrupt manifest, while a 16- or 33-byte key is a
    // crypto failure. The empty file read with a 33-byte key still gives cryptoFailure, so the key
    // length is judged before the file's size.
    EXPECT_EQ(errorKindOf([&] { ManifestFile::decode(file, keyOf(2)); }), VaultError::Kind::corruptManifest);
    EXPECT_EQ(errorKindOf([&] { ManifestFile::decode(file, keyOf(1, 16)); }), VaultError::Kind::cryptoFailure);
    EXPECT_EQ(errorKindOf([&] { ManifestFile::decode(Bytes(), keyOf(1, 33)); }), VaultError::Kind::cryptoFailure);
    // Encoding judges the key length as well, and refuses 31 bytes.
    EXPECT_EQ(errorKindOf([&] { ManifestFile::encode(sampleManifest(), keyOf(1, 31)); }),
              VaultError::Kind::cryptoFailure);
}

// Manifests in the form they are written are read without a JSON tree; every text reads as the JSON library reads
// it, or is refused as it refuses it.
TEST(Manifest, ReadsEveryBodyAsTheJSONLibraryDoes) {
    const std::string head =
        R"({"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","generation":7,"headerHash":"aGVhZA==",)";
    const std::string bodies[] = {
        head + R"("versions":{}})",
        head + R"("versions":{"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0":3,"11111111-2222-3333-4444-555555555555":1}})",
        head + R"("versions":{"11111111-2222-3333-4444-555555555555":1,"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0":3}})",
        head + R"("versions":{"A":1,"A":2}})",                     // a key twice
        head + R"("versions":{"A":18446744073709551615,"B":0}})",  // the extremes
        head + R"("versions":{"A":18446744073709551616}})",        // too large
        head + R"("versions":{"A":01}})",                          // a leading zero
        head + R"("versions":{"A":1.0}})",
        head + R"("versions":{"A":1e2}})",
        head + R"("versions":{"A":-1}})",
        head + R"("versions":{"A":"1"}})",
        head + R"("versions":{"A" : 1}})",  // blanks
        head + R"("versions":{"A":1}} )",
        head + R"("versions":{"A":1}}x)",  // text after the end
        head + R"("versions":{"A":1})",    // cut short
        head + R"("versions":{"A":1,}})",
        head + R"("versions":{"\u0041":1}})",  // an escaped key
        head + R"("versions":{"caf)"
               "\xc3\xa9"
               R"(":1}})",
        head + R"("versions":{"A":1},"extra":1})",  // another member
        R"({"deviceID":"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee","generation":0,"headerHash":"","versions":{}})",
        R"({"deviceID":"not a uuid","generation":0,"headerHash":"","versions":{}})",
        R"({"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","generation":0,"headerHash":"%%","versions":{}})",
        R"({"generation":0,"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","headerHash":"","versions":{}})",
    };
    // Whatever Manifest::fromJSON makes of the library's tree, decodedJSON must give an equal
    // manifest. Where the library path throws anything, decodedJSON must throw too.
    for (const std::string& body : bodies) {
        std::optional<Manifest> expected;
        try {
            // Any exception, whether from decoding or from fromJSON, leaves `expected` empty.
            expected = Manifest::fromJSON(JSONCoding::decode(toBytes(body)));
        } catch (const std::exception&) {
        }
        if (expected)
            EXPECT_EQ(Manifest::decodedJSON(toBytes(body)), *expected) << body;
        else
            EXPECT_ANY_THROW(Manifest::decodedJSON(toBytes(body))) << body;
    }
}

TEST(Manifest, RefusesAVerifiedBodyThatIsNoManifest) {
    SecureBytes key = keyOf(1);
    const char* bodies[] = {
        "not json",
        "{}",
        R"({"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","generation":1,"headerHash":""})",
        R"({"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","generation":-1,"headerHash":"","versions":{}})",
        R"({"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","generation":1,"headerHash":"%","versions":{}})",
        R"({"deviceID":"x","generation":1,"headerHash":"","versions":{}})",
        R"({"deviceID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","generation":1,"headerHash":"","versions":{"a":"1"}})",
    };
    // Each body is given a correct tag, so any refusal comes from reading the body and not from
    // the tag. Every one must still be reported as a corrupt manifest rather than as a bare JSON
    // error.
    for (const char* body : bodies) {
        Bytes file = toBytes(body);
        Bytes tag = Hash::hmacSHA256(key, file);
        file.insert(file.end(), tag.begin(), tag.end());
        EXPECT_EQ(errorKindOf([&] { ManifestFile::decode(file, key); }), VaultError::Kind::corruptManifest) << body;
    }
}

TEST(Manifest, LooksUpVersionsByUpperCaseKey) {
    Manifest manifest = sampleManifest();
    EXPECT_EQ(manifest.version(itemA), 3u);
    manifest.set(4, itemA);
    EXPECT_EQ(manifest.version(itemA), 4u);
    EXPECT_EQ(manifest.version(UUID::random()), std::nullopt);

    // Versions are looked up by the ID's upper-case string, so an entry stored under the
    // lower-case spelling is not found by version.
    UUID lower = *UUID::parse("abcdefab-cdef-abcd-efab-cdefabcdefab");
    manifest.versions["abcdefab-cdef-abcd-efab-cdefabcdefab"] = 9;
    manifest.versions["not-an-item"] = 2;
    EXPECT_EQ(manifest.version(lower), std::nullopt);
    // itemIDs returns the lower-case key as a UUID but leaves out "not-an-item", which stays in
    // the table. Both lists are sorted so the check does not rest on the order itemIDs returns.
    std::vector<UUID> ids = manifest.itemIDs();
    std::sort(ids.begin(), ids.end());
    std::vector<UUID> expected{itemA, itemB, lower};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(manifest.versions.count("not-an-item"), 1u);
}

TEST(Manifest, DetectsRollback) {
    Manifest manifest = sampleManifest();
    manifest.generation = 5;
    // A remote generation equal to or above the last one seen passes, and only a lower one throws.
    EXPECT_NO_THROW(manifest.checkNotRolledBack(5));
    manifest.generation = 6;
    EXPECT_NO_THROW(manifest.checkNotRolledBack(5));
    manifest.generation = 4;
    try {
        manifest.checkNotRolledBack(5);
        FAIL() << "no rollback reported";
    } catch (const VaultError& error) {
        // rollbackDetected takes the last seen generation first and the remote one second, as the
        // message shows.
        EXPECT_EQ(error, VaultError::rollbackDetected(5, 4));
        EXPECT_STREQ(error.what(), "The remote vault is older (generation 4) than this device last saw (5).");
    }
}

TEST(Manifest, HashesWithSHA256) {
    // These are the standard SHA-256 test values for empty input and for "abc".
    EXPECT_EQ(hexEncode(ManifestFile::sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hexEncode(ManifestFile::sha256(asBytes("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The text kept between writes, changed entry by entry (new keys first, last and between; versions whose digits
// grow; a key that needs escaping, which turns it to full encodings), encodes to the bytes a full encoding gives.
TEST(ManifestText, EncodesAsTheFullEncodingAfterEveryChange) {
    Manifest manifest = sampleManifest();
    // The text is built from the versions as they stand. From then on it must be updated through
    // set in step with every change made to the manifest.
    ManifestText text(manifest.versions);
    const auto expectSame = [&](const std::string& step) {
        // After each step, the kept text must encode to exactly what encodedJSON gives and must
        // hold one entry per key.
        EXPECT_EQ(toString(text.encode(manifest, 32)), toString(manifest.encodedJSON())) << step;
        EXPECT_EQ(text.count(), manifest.versions.size()) << step;
    };
    expectSame("as made");
    struct Change {
        std::string key;
        uint64_t version;
    };
    // Changes rewrite existing keys, add keys before, after and between the others, and make a
    // version's digits grow and shrink. They also reach UINT64_MAX and add a key beyond ASCII.
    const std::vector<Change> changes = {
        {itemA.uuidString(), 4},          {itemA.uuidString(), 10},       {itemB.uuidString(), 9},
        {"00000000-0000-0000-0000-000000000001", 1},                      {"FFFFFFFF-0000-0000-0000-000000000000", 99},
        {"50000000-0000-0000-0000-000000000000", 123456789012ULL},      {"50000000-0000-0000-0000-000000000000", 2},
        {"00000000-0000-0000-0000-000000000001", 18446744073709551615ULL}, {"caf\xc3\xa9", 5},
        {itemB.uuidString(), 11},
    };
    for (const Change& change : changes) {
        manifest.versions[change.key] = change.version;
        // The generation goes up with every change, but the text is never told. So the encoding
        // can only match if it takes the generation from the manifest passed in.
        manifest.generation += 1;
        text.set(change.key, change.version);
        expectSame(change.key + " = " + std::to_string(change.version));
    }
    Manifest empty(1, manifest.deviceID, manifest.headerHash, {});
    // The empty table is a case of its own: the first key added to it must encode just as
    // encodedJSON writes a one-entry table.
    ManifestText none(empty.versions);
    EXPECT_EQ(toString(none.encode(empty)), toString(empty.encodedJSON()));
    none.set(itemA.uuidString(), 1);
    empty.set(1, itemA);
    EXPECT_EQ(toString(none.encode(empty)), toString(empty.encodedJSON()));
}
