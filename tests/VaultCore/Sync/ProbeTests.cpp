/*
 * Tests MemoryStore::probeConditionalWrites, which writes one probe object to check whether a
 * store honours create-only and If-Match writes. The recorded calls show the order: a create-only
 * write, a second create-only write that must be refused, a write with a wrong ETag that must be
 * refused, a write naming the first write's ETag, and then an unconditional remove. Each test sets
 * which preconditions the store enforces, which call fails, or a hook run before each call. It
 * then checks the result, the calls with their paths and If-Match values, and that no probe object
 * is left behind.
 */
#include <gtest/gtest.h>

#include <set>

#include "Support/MemoryStore.h"
#include "Sync/RemotePaths.h"

using namespace drovane;
using test::MemoryStore;
using Method = MemoryStore::Method;

namespace {

// Turns enforcement of each precondition on or off by the given flags. A default-constructed
// MemoryStore gives the enforced result.
MemoryStore::Options broken(bool createOnly, bool ifMatch) {
    MemoryStore::Options options;
    options.enforcesCreateOnly = createOnly;
    options.enforcesIfMatch = ifMatch;
    return options;
}

// Runs the probe and expects it to throw exactly `expected`.
void expectProbeThrows(MemoryStore& store, const SyncError& expected) {
    try {
        store.probeConditionalWrites();
        ADD_FAILURE() << "the probe returned";
    } catch (const SyncError& e) {
        EXPECT_EQ(e, expected) << e.what();
    }
}

}  // namespace

// Every call targets one path. The result is the same with either ETag style, so the probe only
// replays tags the store returned and never computes them.
TEST(Probe, EnforcingStoreIsTrustedAfterFourWritesAndOneDelete) {
    for (auto etags : {MemoryStore::ETags::gitBlob, MemoryStore::ETags::opaque}) {
        MemoryStore store({.etags = etags});
        EXPECT_EQ(store.probeConditionalWrites(), ProbeResult::enforced());
        EXPECT_EQ(store.methods(), (std::vector<Method>{Method::put, Method::put, Method::put, Method::put, Method::remove}));
        EXPECT_TRUE(store.objects().empty());

        auto calls = store.calls();
        const std::string path = calls[0].path;
        for (const auto& call : calls) EXPECT_EQ(call.path, path);
        EXPECT_EQ(calls[0].ifMatch, std::nullopt);
        EXPECT_EQ(calls[1].ifMatch, std::nullopt);
        EXPECT_EQ(calls[2].ifMatch, "drovane-wrong-etag");
        EXPECT_NE(calls[3].ifMatch, std::nullopt) << "the last write names the first write's tag";
        EXPECT_EQ(calls[4].ifMatch, std::nullopt) << "the clean-up is unconditional";
    }
}

// When create-only is not enforced, the probe stops after the second write whatever the If-Match
// setting, so that reason takes precedence. The wrong-ETag reason is reached only once create-only
// holds.
TEST(Probe, ReportsEachKindOfIgnoredPrecondition) {
    struct Case {
        bool createOnly, ifMatch;
        const char* reason;
        std::vector<Method> calls;
    };
    const Case cases[] = {
        {false, true, "create-only overwrote an existing object", {Method::put, Method::put, Method::remove}},
        {false, false, "create-only overwrote an existing object", {Method::put, Method::put, Method::remove}},
        {true, false, "a write with a wrong ETag was accepted", {Method::put, Method::put, Method::put, Method::remove}},
    };
    for (const auto& c : cases) {
        MemoryStore store(broken(c.createOnly, c.ifMatch));
        EXPECT_EQ(store.probeConditionalWrites(), ProbeResult::notEnforced(c.reason));
        EXPECT_EQ(store.methods(), c.calls) << c.reason;
        EXPECT_TRUE(store.objects().empty());
    }
}

// failCall makes the n-th put throw the given error. The probe then removes its object once and
// rethrows that same error, so n puts plus one remove are recorded.
TEST(Probe, StoreErrorsPassThroughAfterOneCleanUp) {
    struct Case {
        int failingPut;
        SyncError error;
        size_t callsBeforeCleanUp;
    };
    const Case cases[] = {
        {1, SyncError::network("offline"), 1},
        {1, SyncError::conflict("elsewhere"), 1},  // even a conflict on the first write is an error
        {2, SyncError::unauthorized(), 2},
        {3, SyncError::remote(500, "boom"), 3},
        {4, SyncError::conflict("refuses even the right tag"), 4},  // not notEnforced: the store is unusable
    };
    for (const auto& c : cases) {
        MemoryStore store;
        store.failCall(Method::put, c.failingPut, c.error);
        expectProbeThrows(store, c.error);
        auto methods = store.methods();
        ASSERT_EQ(methods.size(), c.callsBeforeCleanUp + 1) << c.error.what();
        EXPECT_EQ(methods.back(), Method::remove);
        EXPECT_EQ(store.count(Method::remove), 1);
        EXPECT_TRUE(store.objects().empty());
    }
}

// A remove that fails is swallowed. The result stays enforced or notEnforced, or the earlier put's
// error is still the one thrown, and only the probe object stays behind.
TEST(Probe, FailingCleanUpNeverChangesTheOutcome) {
    MemoryStore store;
    store.failCall(Method::remove, 1, SyncError::network("gone"));
    EXPECT_EQ(store.probeConditionalWrites(), ProbeResult::enforced());
    EXPECT_EQ(store.objects().size(), 1u) << "the probe object stays behind under its unique name";

    MemoryStore lax(broken(false, true));
    lax.failCall(Method::remove, 1, SyncError::unauthorized());
    EXPECT_EQ(lax.probeConditionalWrites(), ProbeResult::notEnforced("create-only overwrote an existing object"));

    MemoryStore failing;
    failing.failCall(Method::put, 3, SyncError::remote(502, "bad gateway"));
    failing.failCall(Method::remove, 1, SyncError::network("gone"));
    expectProbeThrows(failing, SyncError::remote(502, "bad gateway"));
}

// Five probes use five different paths. Each path is 49 characters, 13 for "items/.probe-" and 36
// for a lower-case UUID, which itemID does not accept, so a probe object is never taken for an
// item.
TEST(Probe, UsesAFreshLowerCaseProbePathThatIsNeverAnItem) {
    MemoryStore store;
    std::set<std::string> paths;
    for (int i = 0; i < 5; ++i) store.probeConditionalWrites();
    for (const auto& call : store.calls()) paths.insert(call.path);
    EXPECT_EQ(paths.size(), 5u);
    for (const auto& path : paths) {
        EXPECT_EQ(path.size(), 49u);
        EXPECT_TRUE(path.starts_with("items/.probe-")) << path;
        auto id = UUID::parse(path.substr(13));
        ASSERT_TRUE(id) << path;
        std::string lower = id->uuidString();
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(path.substr(13), lower);
        EXPECT_EQ(RemotePaths::itemID(path), std::nullopt);
    }
    EXPECT_EQ(store.count(Method::get), 0) << "the probe uses only put and delete";
}

// The hook runs before each call and records what the object held before every put. Only the first
// and fourth writes change it, so both refused writes left the object as it was.
TEST(Probe, WritesTheFourBytesInTurn) {
    MemoryStore store;
    std::vector<std::string> written;
    store.setBeforeCall([&](const MemoryStore::Call& call, int) {
        if (call.method == Method::put) {
            auto existing = store.object(call.path);
            written.push_back(existing ? toString(existing->data) : "-");
        }
    });
    store.probeConditionalWrites();
    // What the object held before each write: nothing, then "a" until the fourth write replaces it.
    EXPECT_EQ(written, (std::vector<std::string>{"-", "a", "a", "a"}));
}
