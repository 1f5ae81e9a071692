/*
 * Checks one RemoteStore against the behaviour sync relies on. Writes and removals are conditional
 * on ETags, and a refused one throws SyncError::conflict and changes nothing. Listing returns one
 * level keyed by full path, bytes come back unchanged, and the conditional-write probe reports
 * enforcement. SetUp builds a fresh store from the parameter's factory for each test, so no test
 * sees another's objects; the helpers pick unused paths and state expectations about conflicts and
 * contents.
 */
#pragma once
// The RemoteStore contract as a value-parameterised GoogleTest suite, written once and run unchanged by every store.
// Include this header in exactly one .cpp of a test executable and instantiate it there with factories:
//
//   INSTANTIATE_TEST_SUITE_P(Folder, RemoteStoreContract,
//       testing::Values(RemoteStoreFactory{"Folder", [] { return std::make_unique<FolderStore>(...); }, true}),
//       RemoteStoreFactory::name);
//
// `make` must return a fresh store over an empty remote (a new folder, repository, bucket prefix or collection)
// for every call; whatever it starts (a server) it keeps alive until the test executable ends or the store goes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/RemoteStore.h"
#include "Sync/SyncError.h"
#include "UUID.h"

namespace drovane::test {

struct RemoteStoreFactory {
    std::string label;  // a test-name suffix: letters, digits and underscores
    std::function<std::unique_ptr<RemoteStore>()> make;
    bool etagIsGitBlob = false;  // the store's ETag is GitBlob::sha of the bytes (folder, Git, GitHub)

    // Used by INSTANTIATE_TEST_SUITE_P to name each instance, which is why the label must be
    // letters, digits and underscores.
    static std::string name(const testing::TestParamInfo<RemoteStoreFactory>& info) { return info.param.label; }
};

// GoogleTest calls this to show the parameter in test output, so the label appears instead of the
// object's raw bytes.
inline void PrintTo(const RemoteStoreFactory& factory, std::ostream* out) { *out << factory.label; }

class RemoteStoreContract : public testing::TestWithParam<RemoteStoreFactory> {
protected:
    void SetUp() override {
        store = GetParam().make();
        // A fatal assertion in SetUp stops the test before its body runs with no store.
        ASSERT_TRUE(store);
    }

    // A random UUID gives a path no other object in the store has.
    static std::string itemPath() { return RemotePaths::item(UUID::random()); }

    // Runs `call` and expects SyncError::conflict naming `path`.
    template <class Call>
    static void expectConflict(const std::string& path, Call&& call) {
        try {
            call();
            // Reached only when call returned without throwing; an exception other than SyncError
            // leaves this function.
            ADD_FAILURE() << "expected a conflict on " << path;
        } catch (const SyncError& e) {
            EXPECT_EQ(e, SyncError::conflict(path)) << e.what();
        }
    }

    // Its ASSERT returns from this helper only, so a caller keeps running after a missing object.
    void expectHolds(const std::string& path, const std::string& text, const std::string& etag) {
        auto object = store->get(path);
        ASSERT_TRUE(object) << path;
        EXPECT_EQ(toString(object->data), text);
        EXPECT_EQ(object->etag, etag);
    }

    std::unique_ptr<RemoteStore> store;
};

TEST_P(RemoteStoreContract, GetOfAMissingPathIsNone) {
    EXPECT_EQ(store->get(itemPath()), std::nullopt);
    EXPECT_EQ(store->get(RemotePaths::manifest), std::nullopt);
}

TEST_P(RemoteStoreContract, CreateOnlyWritesOnceThenConflictsAndKeepsTheObject) {
    const std::string path = itemPath();
    // A nullopt ETag asks for create-only, so the second put on the same path must conflict.
    std::string etag = store->put(path, asBytes("first"), std::nullopt);
    EXPECT_FALSE(etag.empty());
    expectConflict(path, [&] { store->put(path, asBytes("second"), std::nullopt); });
    expectHolds(path, "first", etag);
}

TEST_P(RemoteStoreContract, ReplaceNeedsTheCurrentETag) {
    const std::string path = RemotePaths::manifest;
    // Replacing an object that does not exist with any ETag is a conflict.
    expectConflict(path, [&] { store->put(path, asBytes("x"), std::string("no-such-version")); });
    EXPECT_EQ(store->get(path), std::nullopt) << "a refused write must write nothing";

    std::string first = store->put(path, asBytes("one"), std::nullopt);
    std::string second = store->put(path, asBytes("two"), first);
    EXPECT_NE(second, first);
    expectConflict(path, [&] { store->put(path, asBytes("stale"), first); });
    // Each store must refuse RemoteStore::wrongETag as well as a real but stale ETag.
    expectConflict(path, [&] { store->put(path, asBytes("wrong"), std::string(RemoteStore::wrongETag)); });
    expectHolds(path, "two", second);

    std::string third = store->put(path, asBytes("three"), second);
    expectHolds(path, "three", third);
}

TEST_P(RemoteStoreContract, RemoveIsConditionalOnlyWhenAskedAndMissingObjectsRemoveQuietly) {
    const std::string path = itemPath();
    // Removing a missing path is quiet both unconditionally and with an ETag.
    EXPECT_NO_THROW(store->remove(path, std::nullopt));
    EXPECT_NO_THROW(store->remove(path, std::string("some-etag")));

    std::string old = store->put(path, asBytes("old"), std::nullopt);
    std::string current = store->put(path, asBytes("new"), old);
    // A removal with the replaced ETag must conflict and leave the newer object in place.
    expectConflict(path, [&] { store->remove(path, old); });
    expectHolds(path, "new", current);

    store->remove(path, current);
    EXPECT_EQ(store->get(path), std::nullopt);

    store->put(path, asBytes("again"), std::nullopt);
    store->remove(path, std::nullopt);
    EXPECT_EQ(store->get(path), std::nullopt);
    // A removed path counts as missing again, so a create-only put succeeds.
    EXPECT_NO_THROW(store->put(path, asBytes("created after removal"), std::nullopt));
}

TEST_P(RemoteStoreContract, ListShowsOneLevelKeyedByFullPath) {
    EXPECT_TRUE(store->list(RemotePaths::itemsPrefix).empty()) << "a missing prefix lists as empty";

    const std::string a = itemPath(), b = itemPath();
    std::string etagA = store->put(a, asBytes("a"), std::nullopt);
    std::string etagB = store->put(b, asBytes("b"), std::nullopt);
    store->put(RemotePaths::header, asBytes("header"), std::nullopt);
    store->put("items/deeper/" + UUID::random().uuidString() + ".vitem", asBytes("deep"), std::nullopt);

    std::map<std::string, std::string> expected{{a, etagA}, {b, etagB}};
    // The header lies outside the prefix and the deeper file is two levels down, so only the two
    // direct items are listed.
    EXPECT_EQ(store->list(RemotePaths::itemsPrefix), expected);
}

TEST_P(RemoteStoreContract, PutGetAndListAgreeOnTheETag) {
    const std::string path = itemPath();
    // The empty text checks that an empty object is stored and kept apart from a missing one; each
    // round replaces the last, using the ETag that get returns.
    for (const std::string& text : {std::string("one"), std::string("two, longer"), std::string()}) {
        auto current = store->get(path);
        std::string etag =
            store->put(path, asBytes(text), current ? std::optional<std::string>(current->etag) : std::nullopt);
        expectHolds(path, text, etag);
        EXPECT_EQ(store->list(RemotePaths::itemsPrefix).at(path), etag);
        if (GetParam().etagIsGitBlob) {
            EXPECT_EQ(etag, GitBlob::sha(asBytes(text)));
        }
    }
}

TEST_P(RemoteStoreContract, KeepsEveryByteValue) {
    Bytes data;
    // 768 bytes: each value from 0 to 255, three times.
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) data.push_back(static_cast<uint8_t>(b));
    const std::string path = itemPath();
    std::string etag = store->put(path, data, std::nullopt);
    auto object = store->get(path);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->data, data);
    EXPECT_EQ(object->etag, etag);
}

TEST_P(RemoteStoreContract, ProbeFindsPreconditionsEnforcedAndLeavesNothing) {
    EXPECT_EQ(store->probeConditionalWrites(), ProbeResult::enforced());
    EXPECT_EQ(store->defaultProbe(), ProbeResult::enforced());
    // The probe writes under the items prefix, so it must leave that prefix empty.
    EXPECT_TRUE(store->list(RemotePaths::itemsPrefix).empty());
}

}  // namespace drovane::test
