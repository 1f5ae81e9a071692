/*
 * Exercises the hardware-backed key slot against an in-memory software key store. The store
 * records prompts and the last access control, and it can be told to fail key creation, key
 * restoration or prompts. makeSlot wraps the fixture's vault key into a fresh slot. unwrap
 * restores the hardware key, performs the key agreement behind a prompt and opens the sealed box.
 * The tests pin down the wrapped layout and the order of checks around the prompt: malformed input
 * is refused before anyone is asked, and box failures come after. They also pin the mapping from
 * platform error codes to vault error kinds, while P256 agreement and DER round trips are checked
 * on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Crypto/AEAD.h"
#include "Crypto/KDF.h"
#include "Crypto/P256PrivateKey.h"
#include "Crypto/SecureEnclaveSlot.h"
#include "Crypto/VaultKey.h"
#include "CryptoTestHelpers.h"
#include "Support/SoftwareHardwareKeyStore.h"

using namespace drovane;
using drovane::test::errorKindOf;
using drovane::test::SoftwareHardwareKeyStore;
using Domain = HardwareKeyError::Domain;
using Kind = VaultError::Kind;

namespace {

struct SecureEnclaveSlotTest : ::testing::Test {
    SoftwareHardwareKeyStore hardware;
    AuthenticationContext context{"unlock your vault"};
    // gtest builds a new fixture for every test, so each test wraps its own freshly generated
    // vault key.
    SecureBytes vaultKey = VaultKey::generate();

    KeySlot makeSlot() { return SecureEnclaveSlot::make(vaultKey, context, hardware); }
};

// The message is fixed, so the cases below differ only in domain and code.
HardwareKeyError platformError(Domain domain, long code) { return HardwareKeyError(domain, code, "platform error"); }

}  // namespace

TEST_F(SecureEnclaveSlotTest, RoundTripsAndPromptsOnlyToUnwrap) {
    EXPECT_TRUE(SecureEnclaveSlot::isAvailable(hardware));
    KeySlot slot = makeSlot();
    ASSERT_TRUE(slot.isSecureEnclave());
    // 136 bytes are the 64-byte raw ephemeral public key followed by a 72-byte sealed box, the
    // split that the layout test below takes apart.
    EXPECT_EQ(slot.asSecureEnclave()->wrappedKey.size(), 136u);
    // Making a slot must not prompt. Only unwrap asks, and it uses the context passed to unwrap
    // rather than the one given to make.
    EXPECT_TRUE(hardware.prompts().empty());
    // The key must be restricted to this device and usable only while unlocked; the flag value is
    // compared as a whole.
    EXPECT_EQ(hardware.lastAccessControl(),
              (AccessControl{AccessControl::Protection::whenUnlockedThisDeviceOnly, 0x40000008}));

    SecureBytes unwrapped = SecureEnclaveSlot::unwrap(slot, AuthenticationContext{"use Touch ID"}, hardware);
    EXPECT_TRUE(unwrapped == vaultKey);
    EXPECT_EQ(hardware.prompts(), std::vector<std::string>{"use Touch ID"});
}

// The slot format, checked with the hardware key directly: ephemeral raw public key, then the vault key sealed under
// HKDF-SHA256(shared secret, no salt, the fixed info) with the fixed associated data.
TEST_F(SecureEnclaveSlotTest, WrappedKeyIsEphemeralPublicKeyThenSealedBox) {
    KeySlot slot = makeSlot();
    const auto& body = *slot.asSecureEnclave();
    // Redoes each step of unwrap by hand with the hardware key, so the on-file format is fixed
    // independently of SecureEnclaveSlot's own code.
    auto hardwareKey = hardware.restoreKey(body.keyData, context);
    ByteView wrapped = body.wrappedKey;
    SecureBytes secret = hardwareKey->sharedSecret(wrapped.first(64));
    // Empty salt and 32 bytes of output; the info label here and the associated data below must
    // match what make used, or the open fails.
    SecureBytes kek = KDF::hkdfSHA256(secret.view(), {}, asBytes("drovane.v1.sekek"), 32);
    EXPECT_TRUE(AEAD::open(wrapped.subspan(64), kek, asBytes("drovane.v1.slot.enclave.wrap")) == vaultKey);
}

TEST_F(SecureEnclaveSlotTest, TwoSlotsForOneKeyDiffer) {
    KeySlot first = makeSlot(), second = makeSlot();
    EXPECT_NE(first.asSecureEnclave()->keyData, second.asSecureEnclave()->keyData);
    EXPECT_NE(first.asSecureEnclave()->wrappedKey, second.asSecureEnclave()->wrappedKey);
}

TEST_F(SecureEnclaveSlotTest, RefusesPasswordSlotsAndShortWrappedKeysBeforeAnyPrompt) {
    // A password slot is refused by its type, rather than by trying to read its 72 bytes as an
    // enclave box.
    KeySlot password(KeySlot::Password{KDFParams{8, 1, 1, Bytes(16)}, Bytes(72)});
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(password, context, hardware); }), Kind::authenticationFailed);
    KeySlot::SecureEnclave shortSlot = *makeSlot().asSecureEnclave();
    // Exactly 64 bytes hold the ephemeral key and no box at all, which is reported as a corrupt
    // header rather than as a failed authentication.
    shortSlot.wrappedKey.resize(64);
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(shortSlot, context, hardware); }), Kind::corruptHeader);
    // Neither refusal got as far as the prompt.
    EXPECT_TRUE(hardware.prompts().empty());
}

// The ephemeral public key comes from a file: a point that is not on the curve is refused before the prompt, so the
// owner is never asked to authorise a key agreement with it.
TEST_F(SecureEnclaveSlotTest, RefusesAnEphemeralKeyOffTheCurveBeforeAnyPrompt) {
    KeySlot::SecureEnclave slot = *makeSlot().asSecureEnclave();
    Bytes offCurve = slot.wrappedKey;
    offCurve[63] ^= 1;  // last byte of Y
    Bytes zeros = slot.wrappedKey;
    std::fill_n(zeros.begin(), 64, 0);
    // Both altered keys leave the box bytes intact, so the cryptoFailure must come from the check
    // on the point itself.
    for (const Bytes& wrapped : {offCurve, zeros}) {
        KeySlot::SecureEnclave changed{slot.keyData, wrapped};
        EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(changed, context, hardware); }), Kind::cryptoFailure);
    }
    EXPECT_TRUE(hardware.prompts().empty());
}

TEST_F(SecureEnclaveSlotTest, ChangedBoxFailsAfterThePrompt) {
    KeySlot::SecureEnclave changed = *makeSlot().asSecureEnclave();
    // Index 100 lies past the 64 key bytes, inside the box. The key agreement and its prompt still
    // happen, and only opening the box fails.
    changed.wrappedKey[100] ^= 1;
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(changed, context, hardware); }), Kind::authenticationFailed);
    // One recorded prompt shows that this failure came after authorisation, not before it.
    EXPECT_EQ(hardware.prompts().size(), 1u);

    KeySlot::SecureEnclave truncated = *makeSlot().asSecureEnclave();
    truncated.wrappedKey.resize(65);  // long enough to try, too short to be a box
    // A box too short to open is reported like a tampered one, as authenticationFailed rather than
    // corruptHeader.
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(truncated, context, hardware); }),
              Kind::authenticationFailed);
}

TEST_F(SecureEnclaveSlotTest, NoAccessControlMeansBiometryUnavailable) {
    // Without access-control support, creating the slot fails up front.
    hardware.setAccessControlSupported(false);
    EXPECT_EQ(errorKindOf([&] { makeSlot(); }), Kind::biometryUnavailable);
}

TEST_F(SecureEnclaveSlotTest, EnrollmentChangeIsBiometryChanged) {
    KeySlot slot = makeSlot();
    // After an enrollment change, slots made before it fail as biometryChanged, while a slot made
    // afterwards opens normally.
    hardware.changeEnrollment();
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(slot, context, hardware); }), Kind::biometryChanged);
    KeySlot fresh = makeSlot();  // re-enabling after the change works again
    EXPECT_TRUE(SecureEnclaveSlot::unwrap(fresh, context, hardware) == vaultKey);
}

TEST_F(SecureEnclaveSlotTest, SlotOfAnotherDeviceDoesNotOpen) {
    KeySlot slot = makeSlot();
    SoftwareHardwareKeyStore otherDevice;
    // A store that lacks the slot's hardware key reports biometryUnavailable rather than a corrupt
    // slot.
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(slot, context, otherDevice); }), Kind::biometryUnavailable);
}

TEST_F(SecureEnclaveSlotTest, PlatformErrorsAreMapped) {
    struct Case {
        Domain domain;
        long code;
        Kind expected;
    };
    const Case cases[] = {
        {Domain::localAuthentication, -2, Kind::cancelled},
        {Domain::localAuthentication, -3, Kind::cancelled},
        {Domain::localAuthentication, -4, Kind::cancelled},
        {Domain::localAuthentication, -9, Kind::cancelled},
        {Domain::localAuthentication, -5, Kind::biometryUnavailable},
        {Domain::localAuthentication, -6, Kind::biometryUnavailable},
        {Domain::localAuthentication, -7, Kind::biometryUnavailable},
        {Domain::localAuthentication, -8, Kind::biometryUnavailable},
        {Domain::localAuthentication, -1, Kind::authenticationFailed},
        {Domain::localAuthentication, -10, Kind::authenticationFailed},
        {Domain::localAuthentication, -1004, Kind::authenticationFailed},
        {Domain::osStatus, -128, Kind::cancelled},
        {Domain::osStatus, -25293, Kind::biometryChanged},
        {Domain::osStatus, -25300, Kind::biometryChanged},
        {Domain::osStatus, -2, Kind::biometryUnavailable},
        {Domain::osStatus, -34018, Kind::biometryUnavailable},
        {Domain::other, -2, Kind::biometryUnavailable},
    };
    // One slot serves every case. Each error is first checked through mapError directly, then
    // injected in turn at the unwrap prompt, at key restoration and at key creation. Each
    // injection is reset to nullopt straight away so it cannot leak into the next step.
    KeySlot slot = makeSlot();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.domain)) + " " + std::to_string(c.code));
        HardwareKeyError error = platformError(c.domain, c.code);
        EXPECT_EQ(SecureEnclaveSlot::mapError(error).kind(), c.expected);

        hardware.answerPrompts(error);  // at the prompt of unwrap
        EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(slot, context, hardware); }), c.expected);
        hardware.answerPrompts(std::nullopt);

        hardware.failRestore(error);
        EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(slot, context, hardware); }), c.expected);
        hardware.failRestore(std::nullopt);

        hardware.failCreate(error);
        EXPECT_EQ(errorKindOf([&] { makeSlot(); }), c.expected);
        hardware.failCreate(std::nullopt);
    }
}

// These overloads take no store and use the machine's own hardware key support, which this test
// expects to be absent. The slot is made with the software store only so that unwrap has a real
// slot to reject.
TEST(SecureEnclaveSlot, ThisComputerHasNoHardwareKeys) {
    SoftwareHardwareKeyStore software;
    SecureBytes vaultKey = VaultKey::generate();
    AuthenticationContext context{"unlock"};
    KeySlot slot = SecureEnclaveSlot::make(vaultKey, context, software);

    EXPECT_FALSE(SecureEnclaveSlot::isAvailable());
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::make(vaultKey, context); }), Kind::biometryUnavailable);
    EXPECT_EQ(errorKindOf([&] { SecureEnclaveSlot::unwrap(slot, context); }), Kind::biometryUnavailable);
}

TEST(P256PrivateKey, AgreesBothWaysAndSurvivesDER) {
    P256PrivateKey a = P256PrivateKey::generate(), b = P256PrivateKey::generate();
    // Raw public keys are 64 bytes with Y in the second half, and shared secrets are 32 bytes; the
    // agreement must give the same secret from either side.
    EXPECT_EQ(a.publicKeyRaw().size(), 64u);
    SecureBytes ab = a.sharedSecret(b.publicKeyRaw());
    EXPECT_EQ(ab.count(), 32u);
    EXPECT_TRUE(ab == b.sharedSecret(a.publicKeyRaw()));
    // A key restored from its DER form must have the same public key and reach the same shared
    // secret with b.
    P256PrivateKey restored = P256PrivateKey::fromDER(a.derRepresentation().view());
    EXPECT_EQ(restored.publicKeyRaw(), a.publicKeyRaw());
    EXPECT_TRUE(restored.sharedSecret(b.publicKeyRaw()) == ab);
}

TEST(P256PrivateKey, RefusesInvalidPeersAndKeyData) {
    P256PrivateKey key = P256PrivateKey::generate();
    Bytes offCurve = P256PrivateKey::generate().publicKeyRaw();
    offCurve[63] ^= 1;
    // Peers that are off the curve or of the wrong length (63 or 65 bytes) are all refused with
    // cryptoFailure rather than some other kind.
    for (const Bytes& peer : {Bytes(64, 0), offCurve, Bytes(63, 1), Bytes(65, 4)}) {
        EXPECT_EQ(errorKindOf([&] { key.sharedSecret(peer); }), Kind::cryptoFailure);
    }
    Bytes der = key.derRepresentation().toData();
    // DER with its last byte dropped fails, and so does empty input.
    der.pop_back();
    EXPECT_EQ(errorKindOf([&] { P256PrivateKey::fromDER(der); }), Kind::cryptoFailure);
    EXPECT_EQ(errorKindOf([&] { P256PrivateKey::fromDER(Bytes{}); }), Kind::cryptoFailure);
}
