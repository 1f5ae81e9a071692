/*
 * Checks how VaultHeader stores times, writes itself as compact JSON with sorted keys, decodes
 * that JSON back to an equal header, and rejects malformed headers as corruptHeader. It also
 * checks how firstPasswordSlot chooses among slots. The helpers build one password slot and one
 * Secure Enclave slot, each with fixed bytes, so that the encoded text can be predicted exactly.
 */
#include <gtest/gtest.h>

#include "Model/VaultHeader.h"
#include "Support/ErrorChecks.h"
#include "VaultError.h"

using namespace drovane;

namespace {

const UUID vaultID = *UUID::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

KeySlot passwordSlot() { return KeySlot::Password{KDFParams{65536, 2, 1, Bytes(16, 0xAB)}, Bytes(72, 0x01)}; }

KeySlot enclaveSlot() { return KeySlot::SecureEnclave{Bytes{1, 2, 3}, Bytes(136, 0x02)}; }

// Runs decode on the text and reports the VaultError kind it throws, as test::thrownKind gives it.
std::optional<VaultError::Kind> errorOf(std::string_view text) {
    return test::thrownKind([&] { VaultHeader::decode(asBytes(text)); });
}

}  // namespace

TEST(VaultHeader, RoundsTimesAndDefaultsUpdatedAtToCreatedAt) {
    // Times are kept rounded to milliseconds, so 0.0625 becomes 0.063. A missing updatedAt takes
    // the rounded createdAt.
    VaultHeader header(vaultID, 0.0625, std::nullopt, {});
    EXPECT_EQ(header.formatVersion, 1);
    EXPECT_EQ(header.createdAt, 0.063);
    EXPECT_EQ(header.updatedAt, 0.063);
    // Here 2.0004 rounds down to 2.0.
    EXPECT_EQ(VaultHeader(vaultID, 1, 2.0004, {}).updatedAt, 2.0);
}

TEST(VaultHeader, WritesCompactSortedJSONWithNothingAfterIt) {
    VaultHeader header(vaultID, 1.5, 2.5, {passwordSlot()});
    std::string salt = base64Encode(Bytes(16, 0xAB)), wrapped = base64Encode(Bytes(72, 0x01));
    // Times are written as whole milliseconds (1.5 becomes 1500), keys are sorted at every level,
    // the bytes are base64 text, and nothing follows the closing brace.
    EXPECT_EQ(toString(header.encoded()),
              R"({"createdAt":1500,"formatVersion":1,"slots":[{"password":{"params":{"iterations":2,)"
              R"("memoryKiB":65536,"parallelism":1,"salt":")" +
                  salt + R"("},"wrappedKey":")" + wrapped +
                  R"("}}],"updatedAt":2500,"vaultID":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"})");
}

TEST(VaultHeader, DecodesWhatItEncodes) {
    VaultHeader header(vaultID, 1000, 2000, {passwordSlot(), enclaveSlot()});
    EXPECT_EQ(VaultHeader::decode(header.encoded()), header);
    // A header with no slots must round-trip too.
    header.slots.clear();
    EXPECT_EQ(VaultHeader::decode(header.encoded()), header);
}

TEST(VaultHeader, ReadsMissingOrNullUpdatedAtAsCreatedAtAndIgnoresUnknownMembers) {
    // The first text has a lower-case vaultID and no updatedAt. The second has a null updatedAt
    // and an unknown "extra" member. Both decode to the same header.
    for (const char* text :
         {R"({"createdAt":1500,"formatVersion":1,"slots":[],"vaultID":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"})",
          R"({"createdAt":1500,"formatVersion":1,"slots":[],"updatedAt":null,"extra":[1],)"
          R"("vaultID":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"})"}) {
        EXPECT_EQ(VaultHeader::decode(asBytes(text)), VaultHeader(vaultID, 1.5, std::nullopt, {})) << text;
    }
}

TEST(VaultHeader, RefusesAnythingElseAsCorruptHeader) {
    const std::string id = R"("vaultID":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")";
    // Each text breaks one rule: empty, not JSON, an array, a formatVersion that is 2, a string or
    // 1.5, a required member missing, slots not an array, an empty slot object, a string
    // updatedAt, a createdAt that is not whole milliseconds, or an unparsable vaultID.
    for (const std::string& text : std::vector<std::string>{
             "",
             "not json",
             "[]",
             R"({"createdAt":1500,"formatVersion":2,"slots":[],)" + id + "}",
             R"({"createdAt":1500,"formatVersion":"1","slots":[],)" + id + "}",
             R"({"createdAt":1500,"formatVersion":1.5,"slots":[],)" + id + "}",
             R"({"createdAt":1500,"slots":[],)" + id + "}",
             R"({"formatVersion":1,"slots":[],)" + id + "}",
             R"({"createdAt":1500,"formatVersion":1,)" + id + "}",
             R"({"createdAt":1500,"formatVersion":1,"slots":[]})",
             R"({"createdAt":1500,"formatVersion":1,"slots":{},)" + id + "}",
             R"({"createdAt":1500,"formatVersion":1,"slots":[{}],)" + id + "}",
             R"({"createdAt":1500,"formatVersion":1,"slots":[],"updatedAt":"x",)" + id + "}",
             R"({"createdAt":1.5,"formatVersion":1,"slots":[],)" + id + "}",
             R"({"createdAt":1500,"formatVersion":1,"slots":[],"vaultID":"nope"})",
         })
        EXPECT_EQ(errorOf(text), VaultError::Kind::corruptHeader) << text;
}

TEST(VaultHeader, TheFirstPasswordSlotSkipsTouchIDSlots) {
    KeySlot second = KeySlot::Password{KDFParams{8, 1, 1, Bytes(16, 0xCD)}, Bytes(72, 0x03)};
    // Each case gives the slots in order and the slot expected back; a second password slot shows
    // that order decides, not the slot's content.
    const struct {
        std::vector<KeySlot> slots;
        std::optional<KeySlot> first;
    } cases[] = {
        {{enclaveSlot(), passwordSlot(), second}, passwordSlot()},
        {{second, passwordSlot()}, second},
        {{enclaveSlot()}, std::nullopt},
        {{}, std::nullopt},
    };
    // The result is the first Password slot in list order, skipping SecureEnclave slots, or
    // nullopt when there is none.
    for (const auto& c : cases) EXPECT_EQ(VaultHeader(vaultID, 1, std::nullopt, c.slots).firstPasswordSlot(), c.first);
}
