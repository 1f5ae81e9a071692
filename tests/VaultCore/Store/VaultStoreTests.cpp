/*
 * Exercises VaultStore end to end on a real temporary folder: creating, opening, unlocking and
 * locking a vault, changing its password, and saving, deleting and listing items, as well as local
 * secrets, sync state and hardware-key slots. Each test builds a vault in the fixture's folder
 * with the test helpers and drives it through the store. It then reads the files back with the
 * model codecs (ManifestFile, VaultHeader, ItemFile) and the vault key to check what actually
 * reached disk. Faults are staged by flipping bytes, putting directories where files belong,
 * lowering the process file size limit or tracing system calls with strace. The manifest's
 * generation is checked throughout to count how many manifest writes each operation made.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Crypto/KeySlot.h"
#include "Model/ItemFile.h"
#include "Model/ManifestFile.h"
#include "Model/Timestamp.h"
#include "Model/VaultHeader.h"
#include "Platform/FileDescriptor.h"
#include "Store/VaultStore.h"
#include "Support/ErrorChecks.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "VaultError.h"

using namespace drovane;
namespace fs = std::filesystem;
using test::errorKindOf;
using test::modeOf;
using test::readBytes;
using test::writeBytes;

namespace {

// Copies the vault key out through withVaultKey with clone(), so tests can hold it after the
// callback returns; on a locked store it throws with the locked kind, as the lock test checks.
SecureBytes vaultKeyOf(VaultStore& store) {
    return store.withVaultKey([](const SecureBytes& key) { return key.clone(); });
}

// Gives every test a fresh temporary directory and a vault path two levels below it, so create has
// to make the "parent" folder as well; tests that need a second vault make their own TempDir.
class VaultStoreTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    fs::path folder = dir / "parent" / "my.vault";
    // A new random device identity per test; the manifest records it as its deviceID.
    UUID device = UUID::random();
};

}  // namespace

TEST_F(VaultStoreTest, CreateMakesAnUnlockedVaultWithPrivateModesAndGenerationZero) {
    EXPECT_FALSE(VaultStore::exists(folder));
    auto store = test::makeVault(folder, device);

    EXPECT_TRUE(store->isUnlocked());
    EXPECT_TRUE(VaultStore::exists(folder));
    // Folders are expected at 0700 and the header and manifest at 0600, so only the owner can read
    // or list the vault.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "items"), 0700u);
    EXPECT_EQ(modeOf(folder / "vault.vhdr"), 0600u);
    EXPECT_EQ(modeOf(folder / "manifest.vman"), 0600u);

    // The manifest is decoded with the manifest subkey derived from the vault key, which proves it
    // is sealed under that key; its header hash must equal the SHA-256 of the header file's exact
    // bytes.
    auto manifest = store->withVaultKey([&](const SecureBytes& key) {
        return ManifestFile::decode(readBytes(folder / "manifest.vman"), VaultKeys(key).manifest());
    });
    EXPECT_EQ(manifest.generation, 0u);
    EXPECT_EQ(manifest.deviceID, device);
    EXPECT_TRUE(manifest.versions.empty());
    EXPECT_EQ(manifest.headerHash, ManifestFile::sha256(readBytes(folder / "vault.vhdr")));
}

// Only the header file decides existence: an empty folder or one with just items/ is not a vault,
// while any file named vault.vhdr counts even when it cannot be decoded.
TEST_F(VaultStoreTest, ExistsOnlyOnceTheHeaderFileIsThere) {
    EXPECT_FALSE(VaultStore::exists(folder));
    fs::create_directories(folder);
    EXPECT_FALSE(VaultStore::exists(folder));
    fs::create_directories(folder / "items");
    EXPECT_FALSE(VaultStore::exists(folder));
    writeBytes(folder / "vault.vhdr", asBytes("not a header"));
    EXPECT_TRUE(VaultStore::exists(folder));
}

TEST_F(VaultStoreTest, CreateIntoAFolderWithOtherFilesKeepsThemAndMakesTheFolderPrivate) {
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    writeBytes(folder / "notes.txt", asBytes("keep me"));
    auto store = test::makeVault(folder, device);
    EXPECT_TRUE(store->isUnlocked());
    EXPECT_EQ(readBytes(folder / "notes.txt"), toBytes("keep me"));
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(VaultStoreTest, CreateRefusesAFolderThatHoldsAVaultAndLeavesItIntact) {
    test::makeVault(folder, device);
    Bytes header = readBytes(folder / "vault.vhdr");
    try {
        test::makeVault(folder, device);
        // FAIL() is only reached if the second create returns instead of throwing.
        FAIL();
    } catch (const VaultError& e) {
        EXPECT_EQ(e.text(), "A vault already exists at " + folder.string());
    }
    // The refused create must not have rewritten the existing header, byte for byte.
    EXPECT_EQ(readBytes(folder / "vault.vhdr"), header);
}

TEST_F(VaultStoreTest, FailedCreateLeavesNothingSoItCanBeRetried) {
    KDFParams broken = test::fastKDFParams();
    broken.parallelism = 4;  // refused by the key derivation after the folders were made
    EXPECT_EQ(errorKindOf([&] { VaultStore::create(folder, test::password(), broken, device); }),
              VaultError::Kind::corruptHeader);
    // Create undoes everything it made, up to and including the parent folder it created, so the
    // same call can succeed right after.
    EXPECT_FALSE(fs::exists(dir / "parent"));

    auto store = test::makeVault(folder, device);
    EXPECT_TRUE(store->isUnlocked());
}

TEST_F(VaultStoreTest, FailedCreateInAnExistingFolderKeepsItsOtherFiles) {
    fs::create_directories(folder);
    writeBytes(folder / "notes.txt", asBytes("keep me"));
    KDFParams broken = test::fastKDFParams();
    // A three-byte salt makes create throw after it has begun; the folder existed before and so is
    // kept with its foreign file, while the items folder and manifest that create would have made
    // are gone.
    broken.salt.resize(3);
    EXPECT_THROW(VaultStore::create(folder, test::password(), broken, device), VaultError);
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_FALSE(fs::exists(folder / "items"));
    EXPECT_FALSE(fs::exists(folder / "manifest.vman"));
}

TEST_F(VaultStoreTest, FolderThatCannotBeMadeIsAnIOErrorWithTheSystemsDescription) {
    fs::create_directory_symlink("loop", dir / "loop");  // resolving it never ends
    struct Case {
        fs::path folder;
        int error;
    };
    for (const Case& c :
         {Case{dir / "loop" / "vault", ELOOP}, Case{dir / std::string(300, 'x') / "vault", ENAMETOOLONG}}) {
        try {
            VaultStore::create(c.folder, test::password(), test::fastKDFParams(), device);
            ADD_FAILURE() << c.folder;
        } catch (const VaultError& e) {
            EXPECT_EQ(e.kind(), VaultError::Kind::io);
            EXPECT_EQ(e.text(), std::strerror(c.error));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a VaultError: " << e.what();
        }
    }
}

TEST_F(VaultStoreTest, UnlocksWithPasswordAndWithVaultKeyAfterLock) {
    auto created = test::makeVault(folder, device);
    SecureBytes key = vaultKeyOf(*created);
    created->lock();
    // Locking twice shows that locking an already locked store does not throw.
    created->lock();
    EXPECT_FALSE(created->isUnlocked());
    EXPECT_EQ(errorKindOf([&] { vaultKeyOf(*created); }), VaultError::Kind::locked);

    // A store freshly opened on the same folder starts locked even though another store of that
    // folder is unlocked.
    auto store = VaultStore::open(folder, device);
    EXPECT_FALSE(store->isUnlocked());
    store->unlock(test::password());
    EXPECT_TRUE(store->isUnlocked());
    EXPECT_EQ(store->manifest().headerHash, ManifestFile::sha256(readBytes(folder / "vault.vhdr")));
    store->lock();
    // After a lock the store can be unlocked with the raw vault key alone, skipping the password's
    // key derivation, and it holds the same key afterwards.
    store->unlockWithVaultKey(key);
    EXPECT_TRUE(vaultKeyOf(*store) == key);
}

TEST_F(VaultStoreTest, WrongPasswordOrKeyFailsAndLeavesTheStoreLocked) {
    test::makeVault(folder, device);
    auto store = VaultStore::open(folder, device);
    EXPECT_EQ(errorKindOf([&] { store->unlock(test::password("wrong")); }), VaultError::Kind::authenticationFailed);
    EXPECT_FALSE(store->isUnlocked());
    // Any key other than the vault key is refused with authenticationFailed, like a wrong
    // password.
    EXPECT_EQ(errorKindOf([&] { store->unlockWithVaultKey(SecureBytes(16)); }), VaultError::Kind::authenticationFailed);

    // A failed unlock of an unlocked store drops the keys it held.
    store->unlock(test::password());
    EXPECT_THROW(store->unlock(test::password("wrong")), VaultError);
    EXPECT_FALSE(store->isUnlocked());
}

TEST_F(VaultStoreTest, OpenNeedsTheHeaderAndRefusesAnUnreadableOne) {
    fs::create_directories(folder);
    try {
        VaultStore::open(folder, device);
        FAIL();
    } catch (const VaultError& e) {
        // rfind(prefix, 0) == 0 is a starts-with check; only the prefix is fixed because the rest
        // is the system's text for the missing file.
        EXPECT_EQ(e.text().rfind("read vault.vhdr: ", 0), 0u) << e.text();
    }
    // A directory named vault.vhdr can be opened but fails on read with EISDIR, which reaches the
    // error text verbatim.
    fs::create_directory(folder / "vault.vhdr");  // opens, then fails to read
    try {
        VaultStore::open(folder, device);
        FAIL();
    } catch (const VaultError& e) {
        EXPECT_EQ(e.text(), std::string("read vault.vhdr: ") + std::strerror(EISDIR));
    }
    fs::remove(folder / "vault.vhdr");
    // A file that reads but is not a valid header is corruptHeader rather than io.
    writeBytes(folder / "vault.vhdr", asBytes("{\"formatVersion\":2}"));
    EXPECT_EQ(errorKindOf([&] { VaultStore::open(folder, device); }), VaultError::Kind::corruptHeader);
}

// Open reads only the header, so a missing manifest goes unnoticed until unlock; meanwhile
// manifest() returns a placeholder with generation 0, this device and an empty header hash.
TEST_F(VaultStoreTest, OpenNeedsNoManifestButUnlockDoes) {
    test::makeVault(folder, device);
    fs::remove(folder / "manifest.vman");
    auto store = VaultStore::open(folder, device);
    EXPECT_FALSE(store->isUnlocked());
    EXPECT_EQ(store->manifest().generation, 0u);
    EXPECT_EQ(store->manifest().deviceID, device);
    EXPECT_TRUE(store->manifest().headerHash.empty());
    try {
        store->unlock(test::password());
        FAIL();
    } catch (const VaultError& e) {
        EXPECT_EQ(e.text(), std::string("read manifest.vman: ") + std::strerror(ENOENT));
    }
    EXPECT_FALSE(store->isUnlocked());
}

TEST_F(VaultStoreTest, ChangedManifestIsDetectedAtUnlock) {
    test::makeVault(folder, device);
    Bytes manifest = readBytes(folder / "manifest.vman");
    // Flipping one bit inside the sealed manifest must break its authentication at unlock,
    // reported as corruptManifest, and the store stays locked.
    manifest[5] ^= 0x01;
    writeBytes(folder / "manifest.vman", manifest);
    auto store = VaultStore::open(folder, device);
    EXPECT_EQ(errorKindOf([&] { store->unlock(test::password()); }), VaultError::Kind::corruptManifest);
    EXPECT_FALSE(store->isUnlocked());
}

TEST_F(VaultStoreTest, ChangedHeaderIsReStampedOnlyOnThePasswordPath) {
    auto created = test::makeVault(folder, device);
    SecureBytes key = vaultKeyOf(*created);
    // Re-encode the same header with another updatedAt: the manifest's header hash is now stale.
    VaultHeader header = created->header();
    header.updatedAt += 1;
    writeBytes(folder / "vault.vhdr", header.encoded());

    auto viaKey = VaultStore::open(folder, device);
    // The key path cannot vouch for a header the manifest does not name, so it refuses with
    // corruptManifest.
    EXPECT_EQ(errorKindOf([&] { viaKey->unlockWithVaultKey(key); }), VaultError::Kind::corruptManifest);
    EXPECT_FALSE(viaKey->isUnlocked());

    auto viaPassword = VaultStore::open(folder, device);
    // The password path proves the header itself, then writes a manifest naming the new header
    // hash, which raises the generation from 0 to 1.
    viaPassword->unlock(test::password());
    EXPECT_EQ(viaPassword->manifest().generation, 1u);
    EXPECT_EQ(viaPassword->manifest().headerHash, ManifestFile::sha256(readBytes(folder / "vault.vhdr")));
    // Now that the manifest names the current header, the key path that failed above succeeds on
    // the same store object.
    viaKey->unlockWithVaultKey(key);
}

TEST_F(VaultStoreTest, UnlockWhoseFollowUpWriteFailsLeavesTheStoreLocked) {
    auto created = test::makeVault(folder, device);
    // A header still holding a hardware-key slot is moved to "touchid.slot" at unlock; make that write fail.
    VaultHeader header = created->header();
    header.slots.push_back(KeySlot(KeySlot::SecureEnclave{Bytes(16, 1), Bytes(120, 2)}));
    writeBytes(folder / "vault.vhdr", header.encoded());
    // A directory with content at touchid.slot cannot be replaced by a file, so the slot move
    // fails with io and the unlock must not leave the store half open.
    fs::create_directories(folder / "touchid.slot" / "blocker");

    auto store = VaultStore::open(folder, device);
    EXPECT_EQ(errorKindOf([&] { store->unlock(test::password()); }), VaultError::Kind::io);
    EXPECT_FALSE(store->isUnlocked());
    // loadOverviews answering locked confirms the keys were dropped, not just the flag.
    EXPECT_EQ(errorKindOf([&] { store->loadOverviews(); }), VaultError::Kind::locked);
}

TEST_F(VaultStoreTest, LegacyHardwareSlotMovesOutOfTheHeaderAtFirstUnlock) {
    auto created = test::makeVault(folder, device);
    VaultHeader header = created->header();
    KeySlot enclave(KeySlot::SecureEnclave{Bytes(16, 1), Bytes(120, 2)});
    header.slots.push_back(enclave);
    writeBytes(folder / "vault.vhdr", header.encoded());

    auto store = VaultStore::open(folder, device);
    store->unlock(test::password());
    EXPECT_EQ(store->manifest().generation, 2u);  // re-stamp, then the header rewrite
    EXPECT_EQ(store->header().slots.size(), 1u);
    // After the move the header keeps only the password slot and the hardware slot is served from
    // touchid.slot instead.
    EXPECT_EQ(store->secureEnclaveSlot(), enclave);
    // A new store on the folder reads touchid.slot without unlocking, which shows the slot was
    // written to disk.
    EXPECT_TRUE(VaultStore::open(folder, device)->hasSecureEnclaveSlot());
    store->removeSecureEnclaveSlots();
    // Removing twice shows that removing when there is no slot file does not throw.
    store->removeSecureEnclaveSlots();
    EXPECT_FALSE(fs::exists(folder / "touchid.slot"));
}

TEST_F(VaultStoreTest, LegacyHardwareSlotInAProvenHeaderCostsOneGenerationAndKeepsTheDeviceSlot) {
    auto created = test::makeVault(folder, device);
    KeySlot deviceSlot(KeySlot::SecureEnclave{Bytes(16, 7), Bytes(120, 8)});
    // This writes the device's own slot to touchid.slot before the legacy slot is planted, so the
    // move at unlock has to keep this one instead of overwriting it with the legacy slot.
    created->addSecureEnclaveSlot(deviceSlot);
    // A header with a hardware-key slot that the manifest already names: no re-stamp is needed.
    VaultHeader header = created->header();
    header.slots.push_back(KeySlot(KeySlot::SecureEnclave{Bytes(16, 1), Bytes(120, 2)}));
    Bytes headerBytes = header.encoded();
    writeBytes(folder / "vault.vhdr", headerBytes);
    Manifest manifest = created->manifest();
    manifest.headerHash = ManifestFile::sha256(headerBytes);
    // replaceManifest makes the manifest name the planted header's hash, so unlock does not need
    // to re-stamp it.
    created->replaceManifest(manifest);
    Bytes deviceSlotFile = readBytes(folder / "touchid.slot");

    auto store = VaultStore::open(folder, device);
    store->unlock(test::password());
    // With no re-stamp, only the header rewrite that drops the legacy slot costs a generation.
    EXPECT_EQ(store->manifest().generation, manifest.generation + 1);
    EXPECT_EQ(store->secureEnclaveSlot(), deviceSlot);
    EXPECT_EQ(readBytes(folder / "touchid.slot"), deviceSlotFile);
    // The rewritten header carries the same slots as the store that created the vault, that is,
    // without the legacy slot.
    EXPECT_EQ(VaultHeader::decode(readBytes(folder / "vault.vhdr")).slots, created->header().slots);
    EXPECT_EQ(store->manifest().headerHash, ManifestFile::sha256(readBytes(folder / "vault.vhdr")));
}

TEST_F(VaultStoreTest, IgnoresAGarbageOrPasswordDeviceSlot) {
    auto created = test::makeVault(folder, device);
    writeBytes(folder / "touchid.slot", asBytes("garbage"));
    EXPECT_FALSE(VaultStore::open(folder, device)->hasSecureEnclaveSlot());
    // A password slot written to touchid.slot decodes as a slot but is not a hardware-key slot, so
    // it is ignored like garbage.
    writeBytes(folder / "touchid.slot", JSONCoding::encode(created->header().slots[0].toJSON()));
    EXPECT_FALSE(VaultStore::open(folder, device)->hasSecureEnclaveSlot());
    // Offering a password slot as this device's slot is refused with cryptoFailure.
    EXPECT_EQ(errorKindOf([&] { created->addSecureEnclaveSlot(created->header().slots[0]); }),
              VaultError::Kind::cryptoFailure);
}

// Computers take the header with the later time for the newer one: a password change stamps its header later than
// the one it replaces, on a clock that stands still or was set back, so that it never loses to its predecessor.
TEST_F(VaultStoreTest, PasswordChangeStampsItsHeaderLaterThanTheOneItReplaces) {
    struct Case {
        const char* clock;
        // The clock is read once at creation and once per change; readings past the end of the
        // list repeat the last one because of the clamp in the clock below.
        std::vector<Timestamp> readings;  // at creation, then at each change
        std::vector<Timestamp> stamps;    // of the header after each change
    };
    // The expected stamps fit the larger of the reading and the previous stamp plus 0.001: "set
    // back" reads 50 after 100, so it gets 100.001; it then reads 100.001, which is not later, so
    // it gets 100.002.
    for (const Case& test : std::vector<Case>{
             {"forward", {100.0, 200.0, 300.0}, {200.0, 300.0}},
             {"standing still", {100.0, 100.0, 100.0}, {100.001, 100.002}},
             {"set back", {100.0, 50.0, 100.001}, {100.001, 100.002}},
         }) {
        test::TempDir scratch;
        size_t reading = 0;
        WallClock clock = [&] { return test.readings.at(std::min(reading++, test.readings.size() - 1)); };
        auto store = VaultStore::create(scratch / "v.vault", test::password(), test::fastKDFParams(), device, clock);
        // The first change must be given the password the vault was created with; each later one
        // appends "+" so every new password differs from the one before.
        std::string current = "correct horse battery staple";
        for (Timestamp expected : test.stamps) {
            std::string next = current + "+";
            store->changePassword(test::password(current), test::password(next), test::fastKDFParams());
            current = next;
            EXPECT_DOUBLE_EQ(store->header().updatedAt, expected) << test.clock;
        }
    }
}

TEST_F(VaultStoreTest, ChangePasswordKeepsItemsReadableAndRetiresTheOldPassword) {
    auto store = test::makeVault(folder, device);
    auto saved = store->save(test::loginOverview("mail"), test::loginDetails("s3cret"));
    Bytes headerBefore = readBytes(folder / "vault.vhdr");

    EXPECT_EQ(errorKindOf([&] {
                  store->changePassword(test::password("wrong"), test::password("new"), test::fastKDFParams());
              }),
              VaultError::Kind::authenticationFailed);
    // A change refused for a wrong old password leaves the header file untouched, byte for byte.
    EXPECT_EQ(readBytes(folder / "vault.vhdr"), headerBefore);

    uint64_t generation = store->manifest().generation;
    store->changePassword(test::password(), test::password("new"), test::fastKDFParams());
    // A change keeps the vault's identity and creation time and replaces the one password slot
    // with a new one; it costs exactly one generation.
    VaultHeader before = VaultHeader::decode(headerBefore),
                after = VaultHeader::decode(readBytes(folder / "vault.vhdr"));
    EXPECT_EQ(after.formatVersion, before.formatVersion);
    EXPECT_EQ(after.vaultID, before.vaultID);
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_GE(after.updatedAt, before.updatedAt);
    ASSERT_EQ(after.slots.size(), 1u);
    EXPECT_NE(after.slots[0], before.slots[0]);
    EXPECT_EQ(store->manifest().generation, generation + 1);
    auto reopened = VaultStore::open(folder, device);
    // A store reopened from disk must reject the old password and accept the new one, and an item
    // saved before the change must still decrypt.
    EXPECT_EQ(errorKindOf([&] { reopened->unlock(test::password()); }), VaultError::Kind::authenticationFailed);
    reopened->unlock(test::password("new"));
    EXPECT_EQ(reopened->details(saved.id()).fields.at("password"), "s3cret");
    EXPECT_EQ(reopened->manifest().headerHash, ManifestFile::sha256(readBytes(folder / "vault.vhdr")));
}

TEST_F(VaultStoreTest, SaveLoadAndHistoryOfChangedSecrets) {
    auto store = test::makeVault(folder, device);
    auto first = store->save(test::loginOverview("mail"), test::loginDetails("one"));
    // A new item starts at version 1 in the manifest and has no history.
    EXPECT_EQ(store->manifest().version(first.id()), 1u);
    EXPECT_TRUE(store->details(first.id()).history.empty());

    // Saving over the overview returned by the first save changes the password field; the old
    // value moves into history, stamped with the new save's updatedAt, and the version and the
    // generation each rise by one.
    auto second = store->save(first, test::loginDetails("two"));
    ItemDetails details = store->details(first.id());
    EXPECT_EQ(details.fields.at("password"), "two");
    ASSERT_EQ(details.history.size(), 1u);
    EXPECT_EQ(details.history[0].value, "one");
    EXPECT_EQ(details.history[0].changedAt, second.updatedAt);
    EXPECT_EQ(store->manifest().version(first.id()), 2u);
    EXPECT_EQ(store->manifest().generation, 2u);

    // Spins until the clock passes the second save's stamp, so the next save carries a strictly
    // later updatedAt and the newest-first order is unambiguous.
    while (drovane::now() <= second.updatedAt) {
    }  // the next save is the newer
    auto other = store->save(test::loginOverview("bank"), test::loginDetails("x"));
    auto loaded = store->loadOverviews();
    ASSERT_EQ(loaded.items.size(), 2u);
    EXPECT_EQ(loaded.items[0].id(), other.id());  // newest first
    EXPECT_TRUE(loaded.corrupt.empty());
}

TEST_F(VaultStoreTest, DeleteWritesATombstoneThatIsNeitherListedNorReadable) {
    auto store = test::makeVault(folder, device);
    auto item = store->save(test::loginOverview("mail"), test::loginDetails("one"));
    // A delete is a save of a tombstone: the version rises from 1 to 2 instead of the file going
    // away.
    store->deleteItem(item.id());
    EXPECT_EQ(store->manifest().version(item.id()), 2u);
    auto loaded = store->loadOverviews();
    EXPECT_TRUE(loaded.items.empty());
    EXPECT_TRUE(loaded.corrupt.empty());
    // A tombstone carries no details to open, so details() reports it as corruptItem.
    EXPECT_EQ(errorKindOf([&] { store->details(item.id()); }), VaultError::Kind::corruptItem);
    // overview() on the raw file still decodes the tombstone, which shows it is flagged deleted
    // and keeps the item's last title.
    auto tombstone = store->overview(*store->itemData(item.id()));
    EXPECT_TRUE(tombstone.header.deleted());
    EXPECT_EQ(tombstone.overview.title, "mail");

    // An unreadable item still gets a tombstone, with a placeholder overview.
    UUID broken = UUID::random();
    // The garbage file under a fresh UUID's canonical name stands for an item whose file no longer
    // decodes.
    writeBytes(folder / "items" / (broken.uuidString() + ".vitem"), asBytes("garbage"));
    store->deleteItem(broken);
    auto placeholder = store->overview(*store->itemData(broken));
    EXPECT_EQ(placeholder.overview.title, "Deleted item");
    EXPECT_EQ(placeholder.overview.type, ItemType::secureNote);
}

TEST_F(VaultStoreTest, SaveAndDeleteOverADamagedFileUseWhatStillReadsOfIt) {
    // The manifest says version 1; the file on disk is version 7 (password "seven") as each case leaves it. A header
    // that reads sets the next version, details that still open become history, and an overview that still opens
    // goes into the tombstone.
    struct Case {
        const char* name;
        // Each damage runs on the version 7 bytes before they are written; an emptied buffer makes
        // prepare delete the file instead.
        std::function<void(Bytes& file)> damage;  // an empty result removes the file
        // The version the save or delete must write: 8 when the damaged file's header still reads
        // (7 + 1), else 2 from the manifest's 1 + 1.
        uint64_t written;
        bool keepsHistory;
        bool keepsOverview;
    };
    // The overview damage flips a byte four bytes past the fixed item header and the details
    // damage flips the last byte, each breaking just one sealed box.
    const std::vector<Case> cases = {
        {"intact", [](Bytes&) {}, 8, true, true},
        {"missing", [](Bytes& file) { file.clear(); }, 2, false, false},
        {"garbage", [](Bytes& file) { file = toBytes("garbage"); }, 2, false, false},
        {"overview box damaged", [](Bytes& file) { file[ItemFileHeader::size + 4] ^= 1; }, 8, true, false},
        {"details box damaged", [](Bytes& file) { file.back() ^= 1; }, 8, false, true},
    };
    auto store = test::makeVault(folder, device);
    // Saves a new item, so the manifest holds it at version 1, then overwrites its file with an
    // encoding of version 7 whose password is "seven" and applies the case's damage.
    auto prepare = [&](const Case& c) {
        auto item = store->save(test::loginOverview("mail"), test::loginDetails("one"));
        ItemDetails seven = test::loginDetails("seven");
        Bytes file = store->withVaultKey(
            [&](const SecureBytes& key) { return ItemFile::encode(item, &seven, 7, false, VaultKeys(key)); });
        c.damage(file);
        fs::path path = folder / "items" / (item.id().uuidString() + ".vitem");
        if (file.empty())
            fs::remove(path);
        else
            writeBytes(path, file);
        return item;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saving over the staged file checks the version numbering and whether "seven" is carried
        // into history.
        auto saved = store->save(prepare(c), test::loginDetails("eight"));
        EXPECT_EQ(store->overview(*store->itemData(saved.id())).header.version(), c.written);
        EXPECT_EQ(store->manifest().version(saved.id()), c.written);
        ItemDetails details = store->details(saved.id());
        EXPECT_EQ(details.fields.at("password"), "eight");
        if (c.keepsHistory) {
            ASSERT_EQ(details.history.size(), 1u);
            EXPECT_EQ(details.history[0].value, "seven");
        } else {
            EXPECT_TRUE(details.history.empty());
        }

        // A second staged item, so the delete also starts from a version 7 file, checks the
        // tombstone's version and title.
        UUID deleted = prepare(c).id();
        store->deleteItem(deleted);
        auto tombstone = store->overview(*store->itemData(deleted));
        EXPECT_TRUE(tombstone.header.deleted());
        EXPECT_EQ(tombstone.header.version(), c.written);
        EXPECT_EQ(store->manifest().version(deleted), c.written);
        EXPECT_EQ(tombstone.overview.title, c.keepsOverview ? "mail" : "Deleted item");
    }
}

TEST_F(VaultStoreTest, LoadOfAnEmptyVaultFindsNothingAndWritesNoManifest) {
    auto store = test::makeVault(folder, device);
    Bytes manifest = readBytes(folder / "manifest.vman");
    auto loaded = store->loadOverviews();
    EXPECT_TRUE(loaded.items.empty());
    EXPECT_TRUE(loaded.corrupt.empty());
    // A listing with nothing to repair must not rewrite the manifest, so its bytes and its
    // generation stay as create left them.
    EXPECT_EQ(readBytes(folder / "manifest.vman"), manifest);
    EXPECT_EQ(store->manifest().generation, 0u);
}

TEST_F(VaultStoreTest, LoadReportsRolledBackMovedAndMissingItemsAndSkipsStrangers) {
    auto store = test::makeVault(folder, device);
    auto a = store->save(test::loginOverview("a"), test::loginDetails("1"));
    // Version 1 of a's file, kept to roll a back once it reaches version 2.
    Bytes aVersion1 = *store->itemData(a.id());
    store->save(a, test::loginDetails("2"));
    auto b = store->save(test::loginOverview("b"), test::loginDetails("1"));
    auto c = store->save(test::loginOverview("c"), test::loginDetails("1"));
    auto items = folder / "items";

    writeBytes(items / (a.id().uuidString() + ".vitem"), aVersion1);  // older than the manifest says
    UUID stranger = UUID::random();
    // b's file under another name decodes with b's ID, not the name's, so it is reported as
    // corrupt under the name's UUID and b itself lists normally.
    writeBytes(items / (stranger.uuidString() + ".vitem"), *store->itemData(b.id()));  // b's file under another name
    fs::remove(items / (c.id().uuidString() + ".vitem"));
    // Hidden files, files without the .vitem extension and names that are not UUIDs are skipped
    // silently rather than reported.
    writeBytes(items / ".hidden.vitem", asBytes("x"));
    writeBytes(items / "notes.txt", asBytes("x"));
    writeBytes(items / "not-a-uuid.vitem", asBytes("x"));

    uint64_t generation = store->manifest().generation;
    auto loaded = store->loadOverviews();
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(loaded.items[0].id(), b.id());
    std::vector<UUID> corrupt = loaded.corrupt;
    ASSERT_EQ(corrupt.size(), 3u);
    // Files on disk are reported first and manifest entries with no file at all come after them.
    EXPECT_EQ(corrupt.back(), c.id());  // missing items come last
    EXPECT_NE(std::find(corrupt.begin(), corrupt.end(), a.id()), corrupt.end());
    EXPECT_NE(std::find(corrupt.begin(), corrupt.end(), stranger), corrupt.end());
    // A listing that finds only damage writes no manifest, so the generation is unchanged.
    EXPECT_EQ(store->manifest().generation, generation);
}

// An item file damaged in its details: the item is listed by its overview, so it can be found by its title, and is
// among the items that cannot be opened, as details() finds it; an item edited since (its file names earlier copies
// after the details) too. A category record whose details do not open keeps its name and is not counted.
TEST_F(VaultStoreTest, LoadCountsAnItemWhoseDetailsDoNotOpenAndStillListsIt) {
    auto store = test::makeVault(folder, device);
    const ItemOverview fresh = store->save(test::loginOverview("fresh"), test::loginDetails("1"));
    ItemOverview edited = store->save(test::loginOverview("edited"), test::loginDetails("1"));
    edited = store->save(edited, test::loginDetails("2"));
    const ItemOverview sound = store->save(test::loginOverview("sound"), test::loginDetails("1"));
    // A category record, whose details are damaged like the others below, must still be listed by
    // its name.
    ItemOverview category(UUID::random(), ItemType::category, "Work", std::nullopt, {}, {}, {}, std::nullopt, false, 1,
                          1);
    category = store->save(category, ItemDetails({{"icon", "briefcase"}}, {}));
    // test::damageDetails breaks only the details part of each named file, so the overviews still
    // decode.
    for (const ItemOverview& item : {fresh, edited, category})
        test::damageDetails(folder / "items" / (item.id().uuidString() + ".vitem"));
    for (const ItemOverview& item : {fresh, edited})
        ASSERT_EQ(errorKindOf([&] { store->details(item.id()); }), VaultError::Kind::corruptItem);

    const VaultStore::LoadResult loaded = store->loadOverviews();
    std::set<std::string> listed;
    for (const ItemOverview& item : loaded.items) listed.insert(item.title);
    EXPECT_EQ(listed, (std::set<std::string>{"fresh", "edited", "sound", "Work"}));
    EXPECT_EQ(std::set<UUID>(loaded.corrupt.begin(), loaded.corrupt.end()), (std::set<UUID>{fresh.id(), edited.id()}));
    // checkDetails opens only the details of raw item bytes, throwing corruptItem when they do not
    // decrypt.
    EXPECT_NO_THROW(store->checkDetails(*store->itemData(sound.id())));
    EXPECT_EQ(errorKindOf([&] { store->checkDetails(*store->itemData(fresh.id())); }), VaultError::Kind::corruptItem);
}

TEST_F(VaultStoreTest, AnItemUnderTwoNamesDoesNotHideAMissingOne) {
    auto store = test::makeVault(folder, device);
    auto a = store->save(test::loginOverview("a"), test::loginDetails("1"));
    auto b = store->save(test::loginOverview("b"), test::loginDetails("1"));
    auto items = folder / "items";
    std::string lowerName = a.id().uuidString() + ".vitem";
    // A lowercase copy of a's file: a duplicate of a under a second name must not be counted in
    // place of b, whose file is removed.
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), ::tolower);
    writeBytes(items / lowerName, *store->itemData(a.id()));
    fs::remove(items / (b.id().uuidString() + ".vitem"));

    auto loaded = store->loadOverviews();
    ASSERT_FALSE(loaded.corrupt.empty());
    EXPECT_EQ(loaded.corrupt.back(), b.id());
}

TEST_F(VaultStoreTest, LoadRaisesAManifestEntryBelowTheFileOnce) {
    auto store = test::makeVault(folder, device);
    auto a = store->save(test::loginOverview("a"), test::loginDetails("1"));
    // The manifest as written by the first save: generation 1, a at version 1, and no entry for b.
    Bytes version1Manifest = readBytes(folder / "manifest.vman");
    store->save(a, test::loginDetails("2"));
    store->save(test::loginOverview("b"), test::loginDetails("1"));
    writeBytes(folder / "manifest.vman", version1Manifest);

    auto reopened = VaultStore::open(folder, device);
    reopened->unlock(test::password());
    // Both files are newer than or absent from the restored manifest; the load raises a to 2 and
    // lists b as sound.
    auto loaded = reopened->loadOverviews();
    EXPECT_EQ(loaded.items.size(), 2u);
    EXPECT_TRUE(loaded.corrupt.empty());
    // The manifest in memory follows the file on disk rather than the rolled-back entry.
    EXPECT_EQ(reopened->manifest().version(a.id()), 2u);
    EXPECT_EQ(reopened->manifest().generation, 2u);  // one step for the whole load
}

TEST_F(VaultStoreTest, LoadReadsAnItemFileNamedInLowerCaseUnderItsCanonicalName) {
    auto store = test::makeVault(folder, device);
    auto a = store->save(test::loginOverview("a"), test::loginDetails("1"));
    // Spins until the clock passes a's stamp so that b is the newer and lists first.
    while (drovane::now() <= a.updatedAt) {
    }  // b is the newer, so it lists first
    auto b = store->save(test::loginOverview("b"), test::loginDetails("1"));
    auto items = folder / "items";
    auto lowerCase = [](const UUID& id) {
        std::string name = id.uuidString() + ".vitem";
        // The cast to unsigned char keeps std::tolower defined for every byte of the name.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    };
    fs::rename(items / (a.id().uuidString() + ".vitem"), items / lowerCase(a.id()));
    // A stray copy of another item's file beside b's own: b's canonical file stays the one that counts.
    writeBytes(items / lowerCase(b.id()), *store->itemData(a.id()));

    auto loaded = store->loadOverviews();
    EXPECT_TRUE(loaded.corrupt.empty());
    ASSERT_EQ(loaded.items.size(), 2u);
    EXPECT_EQ(loaded.items[0].id(), b.id());
    EXPECT_EQ(loaded.items[1].id(), a.id());
    // The listing renames a's lowercase file to the canonical uppercase name, so later reads and
    // saves find it.
    EXPECT_TRUE(fs::exists(items / (a.id().uuidString() + ".vitem")));
    EXPECT_FALSE(fs::exists(items / lowerCase(a.id())));
    EXPECT_EQ(store->details(a.id()).fields.at("password"), "1");
    store->save(a, test::loginDetails("2"));
    // After the rename a save of a must not leave a second copy, so the listing still counts two
    // items.
    EXPECT_EQ(store->loadOverviews().items.size(), 2u);
}

TEST_F(VaultStoreTest, SaveRefusesWhatCannotBeWrittenWithItsOwnErrorAndWritesNothing) {
    auto store = test::makeVault(folder, device);
    struct Case {
        const char* name;
        std::function<void(ItemOverview&, ItemDetails&)> spoil;
    };
    // Every case must fail with corruptItemData before anything is written: no item file appears
    // and the manifest's bytes stay the same.
    for (const Case& c : std::initializer_list<Case>{
             {"title not UTF-8", [](ItemOverview&o, ItemDetails&) { o.title = "Bank \xFF"; }},
             {"user name cut inside a character", [](ItemOverview&o, ItemDetails&) { o.username = "\xC3"; }},
             {"tag not UTF-8", [](ItemOverview&o, ItemDetails&) { o.tags = {"\xED\xA0\x80"}; }},
             {"secret not UTF-8", [](ItemOverview&, ItemDetails&d) { d.fields["password"] = "\xFE"; }},
             {"field name not UTF-8", [](ItemOverview&, ItemDetails&d) { d.fields["\x80"] = "x"; }},
             {"creation time out of range", [](ItemOverview&o, ItemDetails&) { o.createdAt = 1e300; }},
             {"history time not a number",
              [](ItemOverview&, ItemDetails&d) { d.history.emplace_back("password", "old", std::nan("")); }},
         }) {
        ItemOverview overview = test::loginOverview("mail");
        ItemDetails details = test::loginDetails("secret");
        c.spoil(overview, details);
        Bytes manifest = readBytes(folder / "manifest.vman");
        EXPECT_EQ(errorKindOf([&] { store->save(overview, details); }), VaultError::Kind::corruptItemData) << c.name;
        EXPECT_FALSE(store->itemData(overview.id())) << c.name;
        EXPECT_EQ(readBytes(folder / "manifest.vman"), manifest) << c.name;
    }
    // Generation 0 after all seven refusals shows that none of them wrote a manifest.
    EXPECT_EQ(store->manifest().generation, 0u);
}

TEST_F(VaultStoreTest, LocalSecretsRoundTripAndStayInsideTheFolder) {
    auto store = test::makeVault(folder, device);
    // A local secret is a sealed file named after it with a .local extension, kept in the vault
    // folder.
    store->setLocalSecret("sync-config", "{\"kind\":\"folder\"}");
    EXPECT_EQ(store->localSecret("sync-config"), "{\"kind\":\"folder\"}");
    EXPECT_EQ(store->localSecret("never-set"), std::nullopt);

    // The name is the associated data: a file copied under another name does not open.
    fs::copy_file(folder / "sync-config.local", folder / "other.local");
    // The copy fails authentication rather than reading as "other", because the name is bound into
    // the seal.
    EXPECT_EQ(errorKindOf([&] { store->localSecret("other"); }), VaultError::Kind::authenticationFailed);

    // Setting an empty value removes the file, and clearing a name that was never set does not
    // throw.
    store->setLocalSecret("sync-config", "");
    EXPECT_FALSE(fs::exists(folder / "sync-config.local"));
    store->setLocalSecret("never-set", std::nullopt);

    // Names that are empty, hidden, contain path separators, spaces or newlines, or are "..", are
    // refused with io on both write and read, before any file is touched.
    for (const char* name : {"", ".hidden", "../escape", "a/b", "a b", "..", "x\n"}) {
        EXPECT_EQ(errorKindOf([&] { store->setLocalSecret(name, "v"); }), VaultError::Kind::io) << name;
        EXPECT_EQ(errorKindOf([&] { store->localSecret(name); }), VaultError::Kind::io) << name;
    }
    // The "../escape" attempt must not have created a file beside the vault folder.
    EXPECT_FALSE(fs::exists(dir / "parent" / "escape.local"));
    store->lock();
    EXPECT_EQ(errorKindOf([&] { store->localSecret("sync-config"); }), VaultError::Kind::locked);
}

TEST_F(VaultStoreTest, EveryOperationThatNeedsTheKeysRefusesALockedStore) {
    auto store = test::makeVault(folder, device);
    auto item = store->save(test::loginOverview("mail"), test::loginDetails("pw"));
    Bytes itemBytes = *store->itemData(item.id());
    Bytes header = store->headerData();
    Manifest manifest = store->manifest();
    store->lock();

    // Each entry names a call that must answer locked; the name is printed when one does not.
    std::vector<std::pair<const char*, std::function<void()>>> needKeys = {
        {"loadOverviews", [&] { store->loadOverviews(); }},
        {"details", [&] { store->details(item.id()); }},
        {"save", [&] { store->save(item, test::loginDetails("other")); }},
        {"deleteItem", [&] { store->deleteItem(item.id()); }},
        {"localSecret", [&] { store->localSecret("sync-config"); }},
        {"setLocalSecret", [&] { store->setLocalSecret("sync-config", "x"); }},
        {"addSecureEnclaveSlot",
         [&] {
             store->addSecureEnclaveSlot(KeySlot(KeySlot::SecureEnclave{Bytes(16, 1), Bytes(120, 2)}));
         }},
        {"changePassword",
         [&] { store->changePassword(test::password(), test::password("new"), test::fastKDFParams()); }},
        {"decodeRemoteManifest", [&] { store->decodeRemoteManifest(store->manifestData()); }},
        {"encodeManifest", [&] { store->encodeManifest(manifest); }},
        {"verifyRemoteItem", [&] { store->verifyRemoteItem(itemBytes, 0); }},
        {"overview", [&] { store->overview(itemBytes); }},
        {"writeRawItem", [&] { store->writeRawItem(itemBytes); }},
        {"writeRawItem ifCurrentIs", [&] { store->writeRawItem(itemBytes, itemBytes); }},
        {"mergeConflict", [&] { store->mergeConflict(itemBytes, itemBytes); }},
        {"replaceManifest", [&] { store->replaceManifest(manifest); }},
        {"applyRemoteHeader", [&] { store->applyRemoteHeader(header); }},
    };
    Bytes manifestFile = readBytes(folder / "manifest.vman");
    for (const auto& [name, call] : needKeys) EXPECT_EQ(errorKindOf(call), VaultError::Kind::locked) << name;
    // A password slot offered as this device's slot is refused before the lock state is looked at.
    EXPECT_EQ(errorKindOf([&] { store->addSecureEnclaveSlot(store->header().slots[0]); }),
              VaultError::Kind::cryptoFailure);
    // None of the refused calls may have written the manifest, the header or a device slot file.
    EXPECT_EQ(readBytes(folder / "manifest.vman"), manifestFile);
    EXPECT_EQ(readBytes(folder / "vault.vhdr"), header);
    EXPECT_FALSE(fs::exists(folder / "touchid.slot"));

    // Raw reads and the sync state need no keys.
    EXPECT_EQ(store->itemData(item.id()), itemBytes);
    // itemIDsOnDisk lists item IDs from the file names of the items folder without decrypting
    // anything.
    EXPECT_EQ(store->itemIDsOnDisk(), std::vector<UUID>{item.id()});
    EXPECT_EQ(store->headerData(), header);
    EXPECT_EQ(store->manifestData(), manifestFile);
    // The sync state round-trips on a locked store, since it is kept in sync.json outside the
    // sealed files.
    store->saveSyncState(SyncState());
    EXPECT_EQ(store->loadSyncState(), SyncState());
}

TEST_F(VaultStoreTest, SyncStateIsFreshWhenMissingAndRefusedWhenUnreadable) {
    auto store = test::makeVault(folder, device);
    store->lock();  // sync state needs no keys
    // A missing sync.json reads as a default SyncState, so the first sync starts from nothing.
    EXPECT_EQ(store->loadSyncState(), SyncState());
    SyncState state;
    state.lastGeneration = 7;
    store->saveSyncState(state);
    EXPECT_EQ(store->loadSyncState().lastGeneration, 7u);

    writeBytes(folder / "sync.json", asBytes("{not json"));
    try {
        store->loadSyncState();
        FAIL();
    } catch (const VaultError& e) {
        // An unreadable sync.json is refused rather than reset, and the test checks the file is
        // left exactly as it was.
        EXPECT_EQ(e.text().rfind("sync.json is unreadable; refusing to sync without the last known generation (", 0),
                  0u);
    }
    EXPECT_EQ(readBytes(folder / "sync.json"), toBytes("{not json"));
}

namespace {

// One system call of an strace log: its name, its first argument, and for openat the path, flags and result.
struct TracedCall {
    std::string name;
    // Set from the first argument of write, fsync, fdatasync and close, and from the returned
    // descriptor of openat.
    int fd = -1;  // the descriptor it works on, or openat's result
    // Path and flags are set only for openat; the other calls leave them empty.
    std::string path;
    std::string flags;
};

// Keeps only the calls that the ordering checks need and drops every other line of the log.
std::vector<TracedCall> tracedCalls(const std::string& log) {
    // Only openat calls relative to the working directory that returned a non-negative descriptor
    // match, because a failed call ends in "-1 ERRNO (text)" and fails the trailing
    // digits-then-end-of-line pattern.
    static const std::regex opened(R"re(^openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+).*\) = (\d+)$)re");
    // Matches a call whose first argument is a number followed by a comma or a closing
    // parenthesis, so close(5) and write(5, ...) both match.
    static const std::regex onDescriptor(R"re(^(write|fsync|fdatasync|close)\((\d+)[,)])re");
    std::vector<TracedCall> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, opened))
            calls.push_back({"openat", std::stoi(match[3]), match[1], match[2]});
        else if (std::regex_search(line, match, onDescriptor))
            calls.push_back({match[1], std::stoi(match[2]), "", ""});
    }
    return calls;
}

// The index of the first call from `from` on that `matches`, or nullopt.
std::optional<size_t> findCall(const std::vector<TracedCall>& calls, size_t from,
                               const std::function<bool(const TracedCall&)>& matches) {
    // Searching from the openat's own index is harmless, because it does not match the calls
    // searched for after it.
    for (size_t at = from; at < calls.size(); ++at)
        if (matches(calls[at])) return at;
    return std::nullopt;
}

}  // namespace

// A note is flushed to disk like the item file it speaks of: its data before the file is closed, and the folder once
// the note file is new, so that a power cut cannot keep a pulled or merged file and lose its note. strace (a test
// package) shows the system calls of a program that writes the notes.
TEST_F(VaultStoreTest, SyncNotesReachTheDiskWithTheirFolder) {
    // Skips instead of failing where strace is not installed, so the test depends on the machine.
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    test::makeVault(folder, device);
    const fs::path log = dir / "calls";
    test::ProgramResult probe =
        test::runProgram({"/usr/bin/strace", "-qq", "-e", "trace=openat,write,fsync,fdatasync,close", "-o",
                          log.string(), NOTE_PROBE, folder.string()});
    ASSERT_EQ(probe.exitStatus, 0);
    const std::vector<TracedCall> calls = tracedCalls(test::readText(log));

    size_t from = 0;
    // The notes are expected in this order, and each search starts where the previous note's
    // checks ended, so "sync.sent" has to be written twice, once before and once after the other
    // two.
    for (const char* note : {"sync.sent", "sync.pulled", "sync.merged", "sync.sent"}) {
        SCOPED_TRACE(note);
        auto opened = findCall(calls, from, [&](const TracedCall& call) {
            return call.name == "openat" && call.path == (folder / note).string() && call.fd >= 0;
        });
        ASSERT_TRUE(opened);
        // Descriptor numbers are reused, but not before a close, so the first write, flush and
        // close of this number after the open belong to this note file.
        const int fd = calls[*opened].fd;
        auto on = [&](const char* name, int descriptor) {
            return [=](const TracedCall& call) { return call.name == name && call.fd == descriptor; };
        };
        auto written = findCall(calls, *opened, on("write", fd));
        auto flushed = findCall(calls, *opened, [&](const TracedCall& call) {
            return (call.name == "fsync" || call.name == "fdatasync") && call.fd == fd;
        });
        auto closed = findCall(calls, *opened, on("close", fd));
        ASSERT_TRUE(written && flushed && closed);
        EXPECT_LT(*written, *flushed);
        EXPECT_LT(*flushed, *closed) << "the note is flushed before its file is closed";
        from = *closed;
        // A note opened without O_CREAT already existed, so its folder entry needs no flush.
        if (calls[*opened].flags.find("O_CREAT") == std::string::npos) continue;
        // The folder has to be opened as a directory after the note is closed and fsynced through
        // that descriptor, which makes the new file's name durable.
        auto folderOpened = findCall(calls, *closed, [&](const TracedCall& call) {
            return call.name == "openat" && call.path == folder.string() &&
                   call.flags.find("O_DIRECTORY") != std::string::npos;
        });
        ASSERT_TRUE(folderOpened) << "a new note file's folder is flushed";
        auto folderFlushed = findCall(calls, *folderOpened, on("fsync", calls[*folderOpened].fd));
        ASSERT_TRUE(folderFlushed);
        from = *folderFlushed;
    }
}

TEST_F(VaultStoreTest, SyncStateSavedByAnotherStoreOfTheFolderIsReadAgain) {
    auto store = test::makeVault(folder, device);
    SyncState first;
    first.lastGeneration = 7;
    store->saveSyncState(first);
    EXPECT_EQ(store->loadSyncState(), first);

    auto other = VaultStore::open(folder, device);
    SyncState second;
    // 7 and 8 encode to the same number of bytes, so the first store cannot tell the file changed
    // from its size alone, yet it must read the other store's state.
    second.lastGeneration = 8;  // the same size on disk
    other->saveSyncState(second);
    EXPECT_EQ(store->loadSyncState(), second);

    fs::remove(folder / "sync.json");
    // A sync.json removed behind the store reads as a fresh state again and not as the copy in
    // memory.
    EXPECT_EQ(store->loadSyncState(), SyncState());
}

TEST_F(VaultStoreTest, SyncStateThatCannotBeWrittenFailsWithIOAndKeepsTheFile) {
    auto store = test::makeVault(folder, device);
    SyncState saved;
    saved.lastGeneration = 3;
    store->saveSyncState(saved);
    SyncState state;
    // An entry holding this ETag makes the state impossible to write, so saving it must fail with
    // io and keep the file with generation 3 as it was.
    state.record("items/x.vitem", "\"\xFF\"", asBytes("data"));  // an ETag a server sent
    EXPECT_EQ(test::ioErrorText([&] { store->saveSyncState(state); }).rfind("sync.json cannot be written (", 0), 0u);
    EXPECT_EQ(store->loadSyncState(), saved);
}

TEST_F(VaultStoreTest, TakenSyncStateIsReadAgainAndAMovedSaveKeepsAStateItCannotWrite) {
    auto store = test::makeVault(folder, device);
    SyncState saved;
    saved.lastGeneration = 3;
    saved.record("items/a.vitem", "etag", asBytes("data"));
    store->saveSyncState(SyncState(saved));
    // takeSyncState hands over the state the store held in memory; the load after it reads the
    // file again, and a second take returns the same state.
    EXPECT_EQ(store->takeSyncState(), saved);
    EXPECT_EQ(store->loadSyncState(), saved);  // from the file, the memory having been handed over
    EXPECT_EQ(store->takeSyncState(), saved);

    SyncState unwritable = saved;
    unwritable.record("items/x.vitem", "\"\xFF\"", asBytes("data"));
    // The failed save through std::move must not have consumed its argument, which still holds
    // both entries.
    EXPECT_THROW(store->saveSyncState(std::move(unwritable)), VaultError);
    EXPECT_EQ(unwritable.objects.size(), 2u);  // not taken
    EXPECT_EQ(store->loadSyncState(), saved);
}

TEST_F(VaultStoreTest, ConcurrentSavesOfDifferentItemsLoseNothing) {
    auto store = test::makeVault(folder, device);
    constexpr int perThread = 25;
    auto work = [&](const std::string& prefix) {
        for (int i = 0; i < perThread; ++i)
            store->save(test::loginOverview(prefix + std::to_string(i)), test::loginDetails("p"));
    };
    // Both threads share one store; every save must be counted, so the generation and the number
    // of manifest entries each come to exactly 50.
    std::thread one(work, "one"), two(work, "two");
    one.join();
    two.join();
    auto loaded = store->loadOverviews();
    EXPECT_EQ(loaded.items.size(), 2u * perThread);
    EXPECT_TRUE(loaded.corrupt.empty());
    EXPECT_EQ(store->manifest().generation, 2u * perThread);
    EXPECT_EQ(store->manifest().versions.size(), 2u * perThread);
}

// A full or read-only disk (here: a folder in place of the manifest, which no write can replace) must not keep a
// vault whose manifest needs repair from listing its items; the repair is written by a later listing.
TEST_F(VaultStoreTest, ListingWorksWhileTheManifestRepairCannotBeWritten) {
    auto store = test::makeVault(folder, device);
    ItemOverview saved = store->save(test::loginOverview("mail"), test::loginDetails("1"));
    store->save(saved, test::loginDetails("2"));  // version 2
    Manifest behind = store->manifest();
    // Lowers the manifest entry for the item to 1 while its file on disk is at version 2.
    behind.set(1, saved.id());
    store->replaceManifest(behind);  // the file is now above its manifest entry: the listing repairs that
    fs::remove(folder / Manifest::fileName);
    // A non-empty directory at the manifest's name cannot be replaced by a file, so every manifest
    // write fails until it is removed.
    fs::create_directories(folder / Manifest::fileName / "blocked");

    auto listed = store->loadOverviews();
    EXPECT_EQ(listed.items.size(), 1u);
    EXPECT_TRUE(listed.corrupt.empty());
    // The failed repair write leaves the manifest in memory at the old version, matching what is
    // on disk.
    EXPECT_EQ(store->manifest().version(saved.id()), 1u) << "nothing adopted that is not on disk";

    fs::remove_all(folder / Manifest::fileName);
    // With the blocking directory gone the next listing writes the repair, and a store reopened
    // from disk confirms version 2 was written.
    EXPECT_EQ(store->loadOverviews().items.size(), 1u);
    EXPECT_EQ(store->manifest().version(saved.id()), 2u);
    auto reopened = VaultStore::open(folder, device);
    reopened->unlock(test::password());
    EXPECT_EQ(reopened->manifest().version(saved.id()), 2u);
}

// Temporary files of writes that a crash interrupted are removed when the vault is opened; recent ones may belong
// to a write in progress and stay.
// A temporary file whose writer is gone is left over however young it is (a computer killed a moment ago); one a
// live writer holds locked is a write in progress.
TEST_F(VaultStoreTest, OpeningRemovesTemporariesThatACrashLeft) {
    test::makeVault(folder, device);
    // Temporaries are named as a hidden copy of their target with a ".tmp-" and UUID suffix, in
    // both the items folder and the vault folder.
    const fs::path stale =
        folder / "items" / ".0D3B2A3E-56C7-4C7B-9C50-1E6E3F0C1A2B.vitem.tmp-1B2C3D4E-5F60-4718-9A0B-1C2D3E4F5A6B";
    const fs::path staleTop = folder / ".manifest.vman.tmp-7F0F0A36-2E8D-4C57-8E9B-6B52B0C1E4D3";
    const fs::path recent = folder / ".sync.json.tmp-2A3B4C5D-6E7F-4809-8A1B-2C3D4E5F6A7B";
    const fs::path held = folder / "items" / ".0D3B2A3E-56C7-4C7B-9C50-1E6E3F0C1A2B.vitem.tmp-3C4D5E6F-7081-4920-8B1C-2D3E4F5A6B7C";
    const fs::path notOurs = folder / ".hidden-note";
    // Every file gets the same content; only its age, its name and whether a writer holds it
    // differ.
    for (const fs::path& file : {stale, staleTop, recent, held, notOurs}) writeBytes(file, asBytes("partial"));
    // Only these three are aged two hours; the sync.json temporary stays new yet is still removed
    // because no writer holds it, while the old .hidden-note does not match the temporary name and
    // stays.
    for (const fs::path& file : {stale, staleTop, notOurs})
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
    // An exclusive flock held through this descriptor marks the temporary as being written, so
    // open must leave it in place.
    FileDescriptor writer(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);

    VaultStore::open(folder, device);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleTop));
    EXPECT_FALSE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(notOurs));
}

// Files larger than the limit fail to write, as on a full disk.
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of the signal
        // killing the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // The hard limit is kept, so the destructor can raise the soft limit back to its saved
        // value.
        rlimit limited{bytes, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved); }
};

// The disk fills between a save's item file and its manifest: the save reports failure and leaves nothing of itself,
// neither over an existing item nor as a new one, and the vault reads as before.
TEST_F(VaultStoreTest, SaveThatFailsOnAFullDiskLeavesNothingOfItself) {
    auto store = test::makeVault(folder, device);
    // Forty filler items make the manifest more than twice the size of one item file, as asserted
    // below, so a limit of twice an item file admits item writes but stops the manifest write.
    for (int i = 0; i < 40; ++i) store->save(test::loginOverview("filler " + std::to_string(i)), test::loginDetails("pw"));
    ItemOverview kept = store->save(test::loginOverview("kept"), test::loginDetails("before"));
    const Bytes keptFile = *store->itemData(kept.id());
    const Bytes manifestFile = store->manifestData();
    const Manifest manifest = store->manifest();
    ASSERT_GT(manifestFile.size(), keptFile.size() * 2);

    ItemOverview fresh = test::loginOverview("fresh");
    {
        FileSizeLimit full(keptFile.size() * 2);  // the item files fit under it, the manifest does not
        EXPECT_THROW(store->save(kept, test::loginDetails("after")), VaultError);
        EXPECT_THROW(store->save(fresh, test::loginDetails("new")), VaultError);
        // A delete writes a tombstone and then the manifest, so it fails the same way.
        EXPECT_THROW(store->deleteItem(kept.id()), VaultError);
    }
    EXPECT_EQ(store->itemData(kept.id()), keptFile);
    EXPECT_EQ(store->itemData(fresh.id()), std::nullopt);
    EXPECT_EQ(store->manifestData(), manifestFile);
    EXPECT_EQ(store->manifest(), manifest);
    EXPECT_EQ(store->details(kept.id()).fields.at("password"), "before");
    EXPECT_TRUE(store->loadOverviews().corrupt.empty());
    // Every entry left in the items folder must be an item file, which shows the failed writes
    // left no temporary files behind.
    for (const auto& entry : fs::directory_iterator(folder / "items"))
        EXPECT_EQ(entry.path().extension(), ".vitem") << entry.path();

    // With room again the same save goes through, numbered as if the failed ones never happened.
    store->save(kept, test::loginDetails("after"));
    // The retried save takes the version and generation right after the ones recorded before the
    // failures, so none of them consumed a number.
    EXPECT_EQ(store->manifest().version(kept.id()), manifest.version(kept.id()).value() + 1);
    EXPECT_EQ(store->manifest().generation, manifest.generation + 1);
}

// After a save of an existing item fails at its manifest, the next save of another item writes a manifest that names
// the first item's version on disk, not the one of the failed save.
TEST_F(VaultStoreTest, ManifestAfterAFailedSaveNamesTheVersionsOnDisk) {
    auto store = test::makeVault(folder, device);
    for (int i = 0; i < 40; ++i) store->save(test::loginOverview("filler " + std::to_string(i)), test::loginDetails("pw"));
    ItemOverview kept = store->save(test::loginOverview("kept"), test::loginDetails("before"));
    const uint64_t keptVersion = store->manifest().version(kept.id()).value();
    {
        // The limit is twice the size of the item's file, so the item rewrite fits and the
        // manifest write fails.
        FileSizeLimit full(store->itemData(kept.id())->size() * 2);
        EXPECT_THROW(store->save(kept, test::loginDetails("after")), VaultError);
    }
    // This save of another item writes the manifest; it must name kept at its version on disk, not
    // the version of the failed save.
    store->save(test::loginOverview("other"), test::loginDetails("pw"));

    // The manifest is decoded from disk and compared with the one in memory, so neither may hold
    // the failed save's version.
    const Manifest onFile = store->withVaultKey(
        [&](const SecureBytes& key) { return ManifestFile::decode(store->manifestData(), VaultKeys(key).manifest()); });
    EXPECT_EQ(onFile.version(kept.id()), keptVersion);
    EXPECT_EQ(onFile, store->manifest());
    auto reopened = VaultStore::open(folder, device);
    reopened->unlock(test::password());
    EXPECT_EQ(reopened->details(kept.id()).fields.at("password"), "before");
    EXPECT_TRUE(reopened->loadOverviews().corrupt.empty());
}
