/*
 * Tests the item file format: a 41-byte header, then length-prefixed sealed boxes for the overview
 * and the details, optionally followed by a sealed record of earlier copies and a sealed version
 * vector. The header bytes are associated data of the boxes, and each later box is sealed over
 * every byte before it. The tests flip every byte, cut at every length and splice boxes between
 * files, checking which decoder refuses and with which error kind. The assemble helper builds
 * files by hand, so the tests can seal JSON the encoder would never write.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Crypto/AEAD.h"
#include "Crypto/VaultKey.h"
#include "Crypto/VaultKeys.h"
#include "Model/ItemFile.h"
#include "Support/ErrorChecks.h"
#include "VaultError.h"

using namespace drovane;

namespace {

// fixedID's bytes appear in order in the golden header below, right after the magic.
const UUID fixedID = *UUID::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// Times of 1.0 and 1.5 seconds; the 1.5 updatedAt becomes the header's time, as the layout test's
// expected header shows.
ItemOverview overviewOf(const UUID& id) {
    return ItemOverview(id, ItemType::login, "Mail", std::string("alice"), {"https://mail.example.com"}, {}, {"work"},
                        std::nullopt, false, 1.0, 1.5);
}

ItemDetails sampleDetails() {
    return ItemDetails({{"password", "hunter2"}, {"notes", "n"}}, {SecretRevision("password", "old", 1.25)});
}

// Reads a big-endian 32-bit length at offset; callers keep offset + 4 within data.
uint32_t lengthAt(ByteView data, size_t offset) {
    return uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 | uint32_t(data[offset + 2]) << 8 |
           data[offset + 3];
}

// Writes the box length as four big-endian bytes, highest first, then the box itself, which is the
// layout lengthAt reads.
void appendBox(Bytes& out, const Bytes& box) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(box.size() >> shift));
    out.insert(out.end(), box.begin(), box.end());
}

// An item file put together by hand, with the given header bytes as associated data of both boxes.
Bytes assemble(const Bytes& header, std::string_view overviewJSON, std::string_view detailsJSON,
               const VaultKeys& keys) {
    // Since any header can be passed, a test can seal contents the encoder would refuse, or seal
    // under header bytes the encoder would not produce.
    Bytes out = header;
    appendBox(out, AEAD::seal(SecureBytes(asBytes(overviewJSON)), keys.overview(), header));
    appendBox(out, AEAD::seal(SecureBytes(asBytes(detailsJSON)), keys.item(), header));
    return out;
}

std::string overviewJSON(const UUID& id) { return toString(JSONCoding::encode(overviewOf(id).toJSON())); }
std::string detailsJSON() { return toString(JSONCoding::encode(sampleDetails().toJSON())); }

using Kind = VaultError::Kind;

class ItemFileTest : public ::testing::Test {
  protected:
    // Every test starts with newly generated keys; RefusesAnotherVaultsKeys generates a second set
    // to compare against.
    VaultKeys keys{VaultKey::generate()};
};

}  // namespace

TEST(ItemFileHeader, EncodesTheGoldenBytes) {
    ItemFileHeader header(fixedID, 3, 1.5, false);
    EXPECT_EQ(hexEncode(header.encoded()),
              "56495431"                          // "VIT1"
              "0f1e2d3c4b5a69788796a5b4c3d2e1f0"  // id
              "0000000000000003"                  // version
              "00000000000005dc"                  // 1500 ms
              "00"                                // not deleted
              "00000000");                        // reserved
    // Bytes 20 to 36 hold the version, the time and the deletion mark. UINT64_MAX gives eight ff
    // bytes. -0.0625 s rounds to -63 ms, which in 64-bit two's complement ends in c1, and the mark
    // is 01. Decoding therefore returns the rounded -0.063.
    Bytes tombstone = ItemFileHeader(fixedID, UINT64_MAX, -0.0625, true).encoded();
    ASSERT_EQ(tombstone.size(), ItemFileHeader::size);
    EXPECT_EQ(hexEncode(ByteView(tombstone).subspan(20, 17)), "ffffffffffffffffffffffffffffffc101");
    EXPECT_EQ(ItemFileHeader::decode(tombstone), ItemFileHeader(fixedID, UINT64_MAX, -0.063, true));
}

TEST(ItemFileHeader, ReadsOnlyByteOneAsDeletedAndIgnoresReservedBytes) {
    Bytes bytes = ItemFileHeader(fixedID, 9, 2.0, false).encoded();
    // Byte 36 is the deletion mark: 0, 2 and 0xFF all read as not deleted, and only 1 reads as
    // deleted.
    for (uint8_t mark : {0, 2, 0xFF}) {
        bytes[36] = mark;
        EXPECT_FALSE(ItemFileHeader::decode(bytes).deleted()) << int(mark);
    }
    bytes[36] = 1;
    // Byte 40 is reserved, so 0x7F there changes nothing in the decoded header.
    bytes[40] = 0x7F;
    EXPECT_EQ(ItemFileHeader::decode(bytes), ItemFileHeader(fixedID, 9, 2.0, true));
}

TEST(ItemFileHeader, RefusesShortInputAndWrongMagic) {
    Bytes bytes = ItemFileHeader(fixedID, 1, 0, false).encoded();
    // Forty bytes is one short of ItemFileHeader::size.
    EXPECT_EQ(test::thrownKind([&] { ItemFileHeader::decode(ByteView(bytes).first(40)); }), Kind::corruptItemData);
    // Changing a magic byte is refused as corrupt data by the header decoder alone, with no key
    // involved.
    bytes[3] = '2';
    EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeHeader(bytes); }), Kind::corruptItemData);
}

TEST_F(ItemFileTest, LaysOutHeaderAndTwoLengthPrefixedBoxes) {
    ItemOverview overview = overviewOf(fixedID);
    Bytes file = ItemFile::encode(overview, nullptr, 3, false, keys);
    // The overview length sits right after the header, at offsets 41 to 44, and counts the JSON
    // plus the AEAD overhead.
    uint32_t l1 = lengthAt(file, 41);
    EXPECT_EQ(l1, overviewJSON(fixedID).size() + AEAD::overheadBytes);
    // 41 header bytes, two 4-byte lengths and the overview box make up the file. With no details,
    // the second length is 0 and no box follows it.
    EXPECT_EQ(file.size(), 49 + l1);
    EXPECT_EQ(lengthAt(file, 45 + l1), 0u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 41), ItemFileHeader(fixedID, 3, 1.5, false).encoded());

    ItemDetails details = sampleDetails();
    Bytes withDetails = ItemFile::encode(overview, &details, 3, false, keys);
    uint32_t l2 = lengthAt(withDetails, 45 + l1);
    EXPECT_EQ(l2, detailsJSON().size() + AEAD::overheadBytes);
    EXPECT_EQ(withDetails.size(), 49 + l1 + l2);
}

TEST_F(ItemFileTest, DecodesWhatItEncodes) {
    ItemOverview overview = overviewOf(fixedID);
    ItemDetails details = sampleDetails();
    Bytes file = ItemFile::encode(overview, &details, 42, false, keys);
    auto decoded = ItemFile::decodeOverview(file, keys);
    // The header's time is the overview's 1.5 updatedAt, while version 42 and the deletion flag
    // come from the encode arguments.
    EXPECT_EQ(decoded.header, ItemFileHeader(fixedID, 42, 1.5, false));
    EXPECT_EQ(decoded.overview, overview);
    EXPECT_EQ(ItemFile::decodeDetails(file, keys), details);
    EXPECT_EQ(ItemFile::decodeHeader(file), decoded.header);

    file.insert(file.end(), {1, 2, 3, 4, 5});  // trailing bytes are ignored
    EXPECT_EQ(ItemFile::decodeOverview(file, keys).overview, overview);
    EXPECT_EQ(ItemFile::decodeDetails(file, keys), details);
}

TEST_F(ItemFileTest, RefusesEveryChangedByte) {
    ItemDetails details = sampleDetails();
    const Bytes file = ItemFile::encode(overviewOf(fixedID), &details, 7, false, keys);
    const size_t l1 = lengthAt(file, 41), detailsLength = 45 + l1, detailsBox = detailsLength + 4;
    for (size_t i = 0; i < file.size(); ++i) {
        Bytes changed = file;
        changed[i] ^= 0x01;
        auto overviewError = test::thrownKind([&] { ItemFile::decodeOverview(changed, keys); });
        auto detailsError = test::thrownKind([&] { ItemFile::decodeDetails(changed, keys); });
        std::optional<Kind> expectOverview, expectDetails;
        // The four magic bytes fail before any box is opened, so both decoders report corrupt
        // data.
        if (i < 4) {
            expectOverview = expectDetails = Kind::corruptItemData;
        } else if (i < 41) {
            // Bytes 4 to 40 are the id, version, time, mark and reserved bytes. All are associated
            // data of both boxes, so any change fails authentication.
            expectOverview = expectDetails = Kind::authenticationFailed;
        } else if (i < 45) {
            // A changed length makes the overview box run past the end or cut it short; the details are then read
            // at the wrong place, which is refused one way or the other.
            expectOverview =
                lengthAt(changed, 41) > changed.size() - 45 ? Kind::corruptItemData : Kind::authenticationFailed;
            // A length past what the file holds makes the overview corrupt, while one that still
            // fits only cuts or stretches the box and fails authentication. The details, read at
            // an offset shifted by the new length, may fail either way.
            EXPECT_TRUE(detailsError == Kind::corruptItemData || detailsError == Kind::authenticationFailed) << i;
            expectDetails = detailsError;
        } else if (i < detailsLength) {
            expectOverview = Kind::authenticationFailed;  // the details decoder skips the overview box unopened
        } else if (i < detailsBox) {
            // A details length of zero means no box, and one past the end cannot be read, so both
            // are corrupt data. A length that fits opens the wrong bytes and fails authentication.
            // The overview decoder never reads this length, so it still succeeds.
            uint32_t l2 = lengthAt(changed, detailsLength);
            expectDetails =
                l2 == 0 || l2 > changed.size() - detailsBox ? Kind::corruptItemData : Kind::authenticationFailed;
        } else {
            // Inside the details box only the details fail, because the overview box ends before
            // it.
            expectDetails = Kind::authenticationFailed;
        }
        // An expectation left empty demands that the decoder throws nothing.
        EXPECT_EQ(overviewError, expectOverview) << "byte " << i;
        EXPECT_EQ(detailsError, expectDetails) << "byte " << i;
    }
}

TEST_F(ItemFileTest, RefusesEveryTruncation) {
    ItemDetails details = sampleDetails();
    const Bytes file = ItemFile::encode(overviewOf(fixedID), &details, 7, false, keys);
    const size_t overviewEnd = 45 + lengthAt(file, 41);
    // The loop stops one byte short of the full file, so every length is a real truncation.
    for (size_t length = 0; length < file.size(); ++length) {
        ByteView cut = ByteView(file).first(length);
        EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeHeader(cut); }),
                  length < 41 ? std::optional(Kind::corruptItemData) : std::nullopt)
            << length;
        EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeOverview(cut, keys); }),
                  length < overviewEnd ? std::optional(Kind::corruptItemData) : std::nullopt)
            << length;
        // The details box ends at the file's last byte, so every cut leaves it short.
        EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeDetails(cut, keys); }), Kind::corruptItemData) << length;
    }
}

TEST_F(ItemFileTest, RefusesBoxesMovedBehindAnotherItemsHeader) {
    ItemDetails details = sampleDetails();
    UUID other = UUID::random();
    Bytes mine = ItemFile::encode(overviewOf(fixedID), &details, 1, false, keys);
    Bytes theirs = ItemFile::encode(overviewOf(other), &details, 1, false, keys);
    // The header is associated data of both boxes, so my boxes fail behind their header even
    // though both files use the same keys.
    Bytes moved(theirs.begin(), theirs.begin() + 41);  // their header in front of my boxes
    moved.insert(moved.end(), mine.begin() + 41, mine.end());
    EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeOverview(moved, keys); }), Kind::authenticationFailed);
    EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeDetails(moved, keys); }), Kind::authenticationFailed);
}

TEST_F(ItemFileTest, RefusesAnOverviewOfAnotherItemSealedUnderThisHeader) {
    Bytes header = ItemFileHeader(fixedID, 1, 1.5, false).encoded();
    // The box is authentic, being sealed under this very header, so the mismatch between the
    // overview's id and the header's id is caught as corrupt data rather than as an authentication
    // failure.
    Bytes file = assemble(header, overviewJSON(UUID::random()), detailsJSON(), keys);
    EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeOverview(file, keys); }), Kind::corruptItemData);
}

TEST_F(ItemFileTest, RefusesSealedJSONThatIsNoOverviewOrDetails) {
    Bytes header = ItemFileHeader(fixedID, 1, 1.5, false).encoded();
    // Empty text, text that is not JSON, an object with only an id, and one with only fields: each
    // opens fine but decodes as neither an overview nor details.
    for (const char* junk : {"", "not json", R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"})", R"({"fields":{}})"}) {
        Bytes file = assemble(header, junk, junk, keys);
        EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeOverview(file, keys); }), Kind::corruptItemData) << junk;
        EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeDetails(file, keys); }), Kind::corruptItemData) << junk;
    }
}

TEST_F(ItemFileTest, RefusesJSONNestedPastTheBound) {
    // A member no reader knows, nested to `depth` levels counting the object itself: another computer holding the
    // vault key can write it, and walking it recursively would overflow the stack.
    auto withNesting = [](std::string json, size_t depth) {
        // Dropping the encoded object's closing brace lets the extra member be appended;
        // withNesting(json, 3) ends in ,"zz":[[]]}.
        json.pop_back();
        return json + ",\"zz\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    Bytes header = ItemFileHeader(fixedID, 1, 1.5, false).encoded();
    const size_t bound = JSONCoding::maxNestingDepth;

    Bytes deepest =
        assemble(header, withNesting(overviewJSON(fixedID), bound), withNesting(detailsJSON(), bound), keys);
    // Exactly at the bound, the unknown member is passed over and the item reads as encoded.
    EXPECT_EQ(ItemFile::decodeOverview(deepest, keys).overview, overviewOf(fixedID));
    EXPECT_EQ(ItemFile::decodeDetails(deepest, keys), sampleDetails());

    // One level past the bound is refused just as firmly as half a million levels.
    for (size_t depth : {bound + 1, size_t{8'000}, size_t{500'000}}) {
        Bytes file =
            assemble(header, withNesting(overviewJSON(fixedID), depth), withNesting(detailsJSON(), depth), keys);
        EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeOverview(file, keys); }), Kind::corruptItemData) << depth;
        EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeDetails(file, keys); }), Kind::corruptItemData) << depth;
    }
}

TEST_F(ItemFileTest, OpensBoxesAgainstTheStoredHeaderBytes) {
    Bytes header = ItemFileHeader(fixedID, 1, 1.5, false).encoded();
    header[36] = 2;  // an unusual deletion mark still reads as "not deleted"; the boxes use the bytes as stored
    Bytes file = assemble(header, overviewJSON(fixedID), detailsJSON(), keys);
    auto decoded = ItemFile::decodeOverview(file, keys);
    EXPECT_FALSE(decoded.header.deleted());
    EXPECT_EQ(decoded.overview, overviewOf(fixedID));
    EXPECT_EQ(ItemFile::decodeDetails(file, keys), sampleDetails());
}

TEST_F(ItemFileTest, TombstoneWithoutDetailsKeepsItsOverview) {
    // A tombstone written without details still carries its overview, but its zero details length
    // makes decodeDetails refuse the file as corrupt.
    Bytes file = ItemFile::encode(overviewOf(fixedID), nullptr, 4, true, keys);
    EXPECT_TRUE(ItemFile::decodeHeader(file).deleted());
    EXPECT_EQ(ItemFile::decodeOverview(file, keys).overview, overviewOf(fixedID));
    EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeDetails(file, keys); }), Kind::corruptItemData);
}

TEST_F(ItemFileTest, RefusesAnotherVaultsKeys) {
    ItemDetails details = sampleDetails();
    Bytes file = ItemFile::encode(overviewOf(fixedID), &details, 1, false, keys);
    VaultKeys otherKeys(VaultKey::generate());
    // Boxes sealed under one vault's keys fail authentication under another's, for the overview
    // and the details alike.
    EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeOverview(file, otherKeys); }), Kind::authenticationFailed);
    EXPECT_EQ(test::thrownKind([&] { ItemFile::decodeDetails(file, otherKeys); }), Kind::authenticationFailed);
}

// What cannot be written as JSON is refused as item data, with the overview's box or the details' box.
TEST_F(ItemFileTest, RefusesToEncodeWhatJSONCannotHold) {
    const std::string notUTF8 = "caf\xC3";
    ItemOverview badTitle = overviewOf(fixedID);
    badTitle.title = notUTF8;
    ItemOverview badTime = overviewOf(fixedID);
    // Infinity has no whole-millisecond integer form in JSON, so this time cannot be written.
    badTime.updatedAt = std::numeric_limits<double>::infinity();
    const ItemDetails badField({{"password", notUTF8}}, {});
    const ItemDetails details = sampleDetails();
    struct Case {
        const char* name;
        const ItemOverview& overview;
        const ItemDetails* details;
    } cases[] = {{"title not UTF-8", badTitle, &details},
                 {"time out of range", badTime, &details},
                 {"time out of range, no details", badTime, nullptr},
                 {"details not UTF-8", overviewOf(fixedID), &badField}};
    // Every case fails as corrupt item data, whether the bad value sits in the overview or the
    // details, and with or without details.
    for (const Case& c : cases)
        EXPECT_EQ(test::thrownKind([&] { ItemFile::encode(c.overview, c.details, 1, false, keys); }),
                  Kind::corruptItemData)
            << c.name;
}

// MARK: - The record of earlier copies

namespace {

// Two 40-digit hex names, each stored as 20 bytes in the record.
const std::vector<std::string> twoCopies{"0123456789abcdef0123456789abcdef01234567",
                                         "fedcba9876543210fedcba9876543210fedcba98"};

// The offset just behind the details box, where a record begins.
size_t behindTheDetails(ByteView file) {
    // The details length follows the overview box, and the details box then runs up to where the
    // record starts. For a file without details that length is 0, so the record follows it at
    // once.
    size_t detailsAt = 45 + lengthAt(file, 41);
    return detailsAt + 4 + lengthAt(file, detailsAt);
}

}  // namespace

// The record follows the details box as a third length-prefixed box; readers that know no record read the same item.
TEST_F(ItemFileTest, RecordOfEarlierCopiesFollowsTheDetails) {
    ItemDetails details = sampleDetails();
    for (bool deleted : {false, true}) {
        const ItemDetails* stored = deleted ? nullptr : &details;
        // A tombstone gets the record too; stored is null for it, so its details length is zero.
        Bytes file = ItemFile::encode(overviewOf(fixedID), stored, 3, deleted, keys, twoCopies);
        const size_t recordAt = behindTheDetails(file);
        // One byte, plus 20 bytes for each of the two names, plus the seal's overhead: 1 + 40 +
        // overheadBytes.
        EXPECT_EQ(lengthAt(file, recordAt), 1 + 2 * 20 + AEAD::overheadBytes) << deleted;
        EXPECT_EQ(file.size(), recordAt + 4 + lengthAt(file, recordAt)) << deleted;
        EXPECT_EQ(ItemFile::decodeMadeFrom(file, keys), twoCopies) << deleted;
        EXPECT_EQ(ItemFile::decodeOverview(file, keys).overview, overviewOf(fixedID)) << deleted;
        if (!deleted) {
            EXPECT_EQ(ItemFile::decodeDetails(file, keys), details);
        }
        // Without the record the file is what the encoder writes with none.
        EXPECT_EQ(ItemFile::decodeMadeFrom(ByteView(file).first(recordAt), keys), std::vector<std::string>{});
    }
    Bytes plain = ItemFile::encode(overviewOf(fixedID), &details, 3, false, keys);
    // An empty copy list writes no record at all, so the details box ends the file.
    EXPECT_EQ(behindTheDetails(plain), plain.size()) << "no copies, no record";
}

TEST_F(ItemFileTest, RecordNamesAtMostTheCapNewestFirst) {
    std::vector<std::string> many;
    // Twelve names, each 38 zeros followed by a two-digit index, so the name for i = 11 ends in
    // 0011 and all of them are valid 40-digit hex.
    for (int i = 0; i < 12; ++i) many.push_back(std::string(38, '0') + (i < 10 ? "0" : "") + std::to_string(i));
    Bytes file = ItemFile::encode(overviewOf(fixedID), nullptr, 1, false, keys, many);
    // Only the first madeFromCap names survive, so encode treats the list it is given as newest
    // first.
    EXPECT_EQ(ItemFile::decodeMadeFrom(file, keys),
              std::vector<std::string>(many.begin(), many.begin() + ItemFile::madeFromCap));
    // A name that is not hex cannot be encoded and is refused as corrupt item data.
    EXPECT_EQ(test::thrownKind([&] { ItemFile::encode(overviewOf(fixedID), nullptr, 1, false, keys, {"not hex"}); }),
              Kind::corruptItemData);
}

// The record is sealed over every byte before it: changed, cut, moved behind another file's boxes (even another
// version of the same item), or sealed under another vault's key, it names nothing, and the file still reads as the
// item it is. So no one without the vault key can make a file claim to be made on another.
TEST_F(ItemFileTest, RecordThatIsNotThisFilesOwnNamesNothing) {
    ItemDetails details = sampleDetails();
    const Bytes file = ItemFile::encode(overviewOf(fixedID), &details, 3, false, keys, twoCopies);
    const size_t recordAt = behindTheDetails(file);
    const std::vector<std::string> none;
    // Unlike a damaged header or box, a damaged record is no error: decodeMadeFrom names nothing,
    // and the details still read.
    for (size_t at = recordAt; at < file.size(); ++at) {
        Bytes changed = file;
        changed[at] ^= 0x01;
        EXPECT_EQ(ItemFile::decodeMadeFrom(changed, keys), none) << at;
        EXPECT_EQ(ItemFile::decodeDetails(changed, keys), details) << at;
    }
    // Any cut inside the record leaves it unreadable, so it again names nothing.
    for (size_t length = recordAt + 1; length < file.size(); ++length)
        EXPECT_EQ(ItemFile::decodeMadeFrom(ByteView(file).first(length), keys), none) << length;

    const ByteView record = ByteView(file).subspan(recordAt);
    // Behind a separately encoded file, even one with the same version 3, the record names
    // nothing, because it is sealed over the exact bytes that came before it.
    for (uint64_t version : {3, 4}) {
        Bytes other = ItemFile::encode(overviewOf(fixedID), &details, version, false, keys);
        other.insert(other.end(), record.begin(), record.end());
        EXPECT_EQ(ItemFile::decodeMadeFrom(other, keys), none) << version;
    }
    VaultKeys otherKeys(VaultKey::generate());
    Bytes foreign = ItemFile::encode(overviewOf(fixedID), &details, 3, false, otherKeys, twoCopies);
    // My boxes, followed by the record of a file sealed under another vault's keys.
    Bytes spliced(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(recordAt));
    spliced.insert(spliced.end(), foreign.begin() + static_cast<std::ptrdiff_t>(behindTheDetails(foreign)),
                   foreign.end());
    EXPECT_EQ(ItemFile::decodeMadeFrom(spliced, keys), none);
}

namespace {

// Builds a VersionVector by setting each writer's count; a writer listed twice keeps its last
// count.
VersionVector vectorOf(std::initializer_list<std::pair<VersionVector::Writer, uint32_t>> counts) {
    VersionVector vector;
    for (auto [writer, count] : counts) vector.counts[writer] = count;
    return vector;
}

}  // namespace

// What a copy has seen follows its record as a fourth box; a file with a vector always has the record, naming no copy
// when there is none, so that readers that know only the record read the same copies, and older ones the same item.
TEST_F(ItemFileTest, VersionVectorFollowsTheRecord) {
    ItemDetails details = sampleDetails();
    // Two writers, one at the largest 64-bit value, check that the full writer range survives
    // encoding.
    const VersionVector seen = vectorOf({{7, 3}, {0xFFFFFFFFFFFFFFFFull, 1}});
    // With names and with none alike, the record is written ahead of the vector.
    for (const std::vector<std::string>& named : {twoCopies, std::vector<std::string>{}}) {
        const Bytes file = ItemFile::encode(overviewOf(fixedID), &details, 3, false, keys, named, &seen);
        const ItemFile::CopyRecord record = ItemFile::decodeRecord(file, keys);
        EXPECT_EQ(record.madeFrom, named);
        EXPECT_EQ(record.seen, seen);
        EXPECT_EQ(ItemFile::decodeMadeFrom(file, keys), named);
        EXPECT_EQ(ItemFile::decodeDetails(file, keys), details);
        const size_t recordAt = behindTheDetails(file);
        const size_t vectorAt = recordAt + 4 + lengthAt(file, recordAt);
        // One byte, plus 12 bytes for each of the two writers, plus the seal's overhead.
        EXPECT_EQ(lengthAt(file, vectorAt), 1 + 2 * 12 + AEAD::overheadBytes);
        EXPECT_EQ(file.size(), vectorAt + 4 + lengthAt(file, vectorAt));
        // Cut before the vector, the file has seen nothing known.
        EXPECT_FALSE(ItemFile::decodeRecord(ByteView(file).first(vectorAt), keys).seen);
    }
    const Bytes plain = ItemFile::encode(overviewOf(fixedID), &details, 3, false, keys, twoCopies);
    // A file encoded without a vector reads with no seen value.
    EXPECT_FALSE(ItemFile::decodeRecord(plain, keys).seen) << "an older program's file";
}

// The vector is sealed over every byte before it, the record included: changed, or moved behind another file's boxes
// (even another version of the same item), it has seen nothing, and the rest of the file reads as before.
TEST_F(ItemFileTest, VersionVectorThatIsNotThisFilesOwnHasSeenNothing) {
    ItemDetails details = sampleDetails();
    const VersionVector seen = vectorOf({{7, 3}});
    const Bytes file = ItemFile::encode(overviewOf(fixedID), &details, 3, false, keys, twoCopies, &seen);
    const size_t recordAt = behindTheDetails(file);
    const size_t vectorAt = recordAt + 4 + lengthAt(file, recordAt);
    // A changed vector byte loses only the vector; the record before it still names both copies.
    for (size_t at = vectorAt; at < file.size(); ++at) {
        Bytes changed = file;
        changed[at] ^= 0x01;
        const ItemFile::CopyRecord record = ItemFile::decodeRecord(changed, keys);
        EXPECT_FALSE(record.seen) << at;
        EXPECT_EQ(record.madeFrom, twoCopies) << at;
    }
    const ByteView vectorBox = ByteView(file).subspan(vectorAt);
    // This file's vector box, placed behind a fresh encoding with the same record, has seen
    // nothing, because it is sealed over the exact bytes before it.
    for (uint64_t version : {3, 4}) {
        Bytes other = ItemFile::encode(overviewOf(fixedID), &details, version, false, keys, twoCopies);
        other.insert(other.end(), vectorBox.begin(), vectorBox.end());
        EXPECT_FALSE(ItemFile::decodeRecord(other, keys).seen) << version;
    }
}
