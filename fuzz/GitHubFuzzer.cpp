// What GitHub's contents API answers, fed to the GitHub store through a loopback server: the input's first byte
// picks the status of every answer and the operation, the rest is the body. Mode 0 is the saved repository
// settings ("sync-config") instead.

#include <mutex>
#include <string>

#include "FuzzSupport.h"
#include "Model/JSONCoding.h"
#include "Support/LoopbackHTTPServer.h"
#include "Sync/GitHubStore.h"
#include "Sync/HTTPClient.h"
#include "Sync/SyncError.h"

using namespace drovane;

namespace {

std::mutex answerMutex;
std::string answer;

test::LoopbackHTTPServer& server() {
    static test::LoopbackHTTPServer loopback([](const test::LoopbackHTTPServer::Request&) {
        std::lock_guard lock(answerMutex);
        return answer;
    });
    return loopback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [mode, rest] = fuzz::split(data, size);
    if (mode == 0) {
        try {
            GitHubRepo::fromJSON(JSONCoding::decode(rest));
        } catch (const JSONCoding::Error&) {
        }
        return 0;
    }
    static const int statuses[] = {200, 201, 404, 409, 422, 401, 403, 500};
    {
        std::lock_guard lock(answerMutex);
        answer = test::LoopbackHTTPServer::response(statuses[mode % 8], toString(rest),
                                                    {{"Content-Type", "application/json"}});
    }
    static HTTPSession session;
    GitHubStore store(GitHubRepo("owner", "vault", "main", "sub/"), "token", session, server().url("/api"));
    try {
        switch (mode / 8 % 5) {
            case 0:
                store.get("items/A.vitem");
                break;
            case 1:
                store.list("items/");
                break;
            case 2:
                store.put("items/A.vitem", asBytes("data"), std::string("0123456789012345678901234567890123456789"));
                break;
            case 3:
                store.remove("items/A.vitem", std::nullopt);
                break;
            default:
                store.verify();
        }
    } catch (const SyncError&) {
    }
    return 0;
}
