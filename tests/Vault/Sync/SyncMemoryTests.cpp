// What syncing leaves in memory once the vault is locked: nothing of a method's credential, neither as typed nor in
// the form it travels in (WebDAV's Base64 "Authorization: Basic" header, GitHub's bearer token, S3's secret key).
// The allocator runs as in the program: freed blocks are filled (M_PERTURB), while glibc's per-thread cache keeps
// its small blocks unfilled until they are reused, so a buffer freed without being wiped shows up as surely as a
// copy something still holds. Each server runs in a child process, so that its own copies of the credential (its
// configuration, the requests it received) are not in the memory searched.

#include <gtest/gtest.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "CoordinatorRig.h"
#include "Support/GitHubContentsServer.h"
#include "Support/MemoryScan.h"
#include "Support/S3TestServers.h"
#include "Support/ServerInChild.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitHubStore.h"
#include "Sync/RemotePaths.h"

namespace drovane::test {
namespace {

using Status = SyncCoordinator::Status;

// The canaries come from the program's constants (not searched) and are searched by their last 12 characters,
// which lie past the bytes the allocator writes into a freed block.
constexpr char davUser[] = "canary-user";
constexpr char davPassword[] = "dav-canary-password-Rk2Wm9Qx4Tz7";
constexpr char gitHubToken[] = "ghp_canaryTokenXw3Rt7Yu1Io5Pa9Sd";
constexpr size_t tailLength = 12;

struct Canary {
    const char* name;
    std::string_view bytes;  // outside the memory searched: a constant or this thread's stack
};

// The places where the last bytes of any of `canaries` lie in the process's memory.
std::vector<std::string> traces(const std::vector<Canary>& canaries) {
    std::vector<std::string> found;
    for (const Canary& canary : canaries)
        for (const std::string& place : findInMemory(tailOf(canary.bytes, tailLength)))
            found.push_back(std::string(canary.name) + " at " + place);
    return found;
}

// AWS Signature Version 4's signing key for `day` (YYYYMMDD) and the key it starts from, written into `keys` (this
// thread's stack): the date key at 0, the signing key at 32.
void signingKeys(const char* secret, const char* day, const char* region, unsigned char (&keys)[64]) {
    char start[128];
    const int startLength = std::snprintf(start, sizeof start, "AWS4%s", secret);
    unsigned char regionKey[32], serviceKey[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), start, startLength, reinterpret_cast<const unsigned char*>(day), std::strlen(day), keys,
         &length);
    HMAC(EVP_sha256(), keys, 32, reinterpret_cast<const unsigned char*>(region), std::strlen(region), regionKey,
         &length);
    HMAC(EVP_sha256(), regionKey, 32, reinterpret_cast<const unsigned char*>("s3"), 2, serviceKey, &length);
    HMAC(EVP_sha256(), serviceKey, 32, reinterpret_cast<const unsigned char*>("aws4_request"), 12, keys + 32,
         &length);
}

// Today's date in UTC as YYYYMMDD.
void today(char (&day)[16]) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(day, sizeof day, "%Y%m%d", &utc);
}

// The coordinator tries the method (as the settings do before saving it), saves it with its credential and syncs
// an item; then the vault is locked. A step that fails is a fatal failure of the test.
void tryThenSyncThenLock(CoordinatorRig& rig, const RemoteConfig& config, const char* credential) {
    rig.startUnlocked();
    ItemDetails details;
    details.fields["password"] = "an item to send";
    ASSERT_TRUE(saved(rig.session(), loginOverview("Mail"), details));
    {
        std::optional<std::string> secret(credential);
        std::optional<QString> answer;
        rig.coordinator().test(config, secret, [&](QString text, bool) { answer = std::move(text); });
        rig.background.runAll();
        ASSERT_TRUE(answer && answer->endsWith("No vault there yet; the first sync creates it."))
            << answer.value_or("no answer").toStdString();
        rig.coordinator().apply(config, secret, true);
        wipe(*secret);
    }
    rig.settle();
    ASSERT_EQ(rig.coordinator().status(), Status::idle());
    // A later run reads the credential from the vault.
    rig.coordinator().syncNow(true);
    rig.settle();
    ASSERT_EQ(rig.coordinator().status(), Status::idle());
    rig.session().lock();
    rig.settle();
    ASSERT_EQ(rig.session().state(), VaultSession::State::locked);
}

class SyncMemoryTest : public testing::Test {
  protected:
    void SetUp() override { ::mallopt(M_PERTURB, 0xa5); }  // the program's setting (MemoryHardening)
};

TEST_F(SyncMemoryTest, AWebDAVPasswordAndItsBasicHeaderAreGoneAfterALock) {
    ServerInChild apache(ServerInChild::apacheWebDAV(davUser, davPassword));
    ASSERT_FALSE(apache.address().empty());
    // The header's Base64, made on this thread's stack, which the scan leaves out.
    char credentials[64];
    char header[128];
    const size_t length = std::strlen(davUser) + 1 + std::strlen(davPassword);
    std::snprintf(credentials, sizeof credentials, "%s:%s", davUser, davPassword);
    sodium_bin2base64(header, sizeof header, reinterpret_cast<const unsigned char*>(credentials), length,
                      sodium_base64_VARIANT_ORIGINAL);
    const std::string_view encoded(header);

    CoordinatorRig rig;
    tryThenSyncThenLock(rig, RemoteConfig::webdav(apache.address(), davUser), davPassword);
    if (HasFatalFailure()) return;
    // The header's end, before its padding.
    EXPECT_EQ(traces({{"the password", davPassword},
                      {"the Basic header", encoded.substr(0, encoded.find_last_not_of('=') + 1)}}),
              std::vector<std::string>());
}

TEST_F(SyncMemoryTest, AnS3SecretKeyIsGoneAfterALock) {
    ServerInChild s3([](const auto& ready) {
        S3TestServer server;
        ready(server.endpoint());
    });
    ASSERT_FALSE(s3.address().empty());
    CoordinatorRig rig;
    const S3Config config(s3.address(), S3TestServer::region, "vault", "", S3TestServer::accessKey);
    char dayBefore[16], dayAfter[16];
    today(dayBefore);
    tryThenSyncThenLock(rig, RemoteConfig::s3(config), S3TestServer::secretKey);
    if (HasFatalFailure()) return;
    today(dayAfter);

    std::vector<Canary> canaries{{"the secret key", S3TestServer::secretKey}};
    // The keys derived from it for the days the requests were signed on.
    unsigned char keysBefore[64], keysAfter[64];
    signingKeys(S3TestServer::secretKey, dayBefore, S3TestServer::region, keysBefore);
    signingKeys(S3TestServer::secretKey, dayAfter, S3TestServer::region, keysAfter);
    for (const unsigned char* keys : {keysBefore, keysAfter}) {
        canaries.push_back({"the date key", std::string_view(reinterpret_cast<const char*>(keys), 32)});
        canaries.push_back({"the signing key", std::string_view(reinterpret_cast<const char*>(keys) + 32, 32)});
    }
    EXPECT_EQ(traces(canaries), std::vector<std::string>());
}

// The coordinator reaches only the real GitHub: the store itself against the stand-in.
TEST_F(SyncMemoryTest, AGitHubTokenIsGoneOnceTheStoreIsDone) {
    ServerInChild gitHub([](const auto& ready) {
        GitHubContentsServer server(gitHubToken);
        server.createRepository("acme/vault");
        ready(server.apiURL());
    });
    ASSERT_FALSE(gitHub.address().empty());
    {
        GitHubStore store(GitHubRepo("acme", "vault", "main", ""), gitHubToken, SyncNetwork::session(),
                          gitHub.address());
        const std::string etag = store.put("probe", Bytes{'x'}, std::nullopt);
        ASSERT_TRUE(store.get("probe"));
        ASSERT_EQ(store.list("").size(), 1u);
        store.remove("probe", etag);
    }
    EXPECT_EQ(traces({{"the token", gitHubToken}}), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane::test
