#pragma once
// S3 servers for the S3 store's tests, each on 127.0.0.1 at a free port with its objects in a fresh temporary
// folder, stopped when the object goes:
//   S3TestServer  our own server (tests/VaultCore/Stores/S3/s3_test_server.py): checks every signature, honours
//                 If-Match and If-None-Match: * like S3, pages listings at a chosen size;
//   S3rverServer  the third-party npm package s3rver (installed by scripts/setup), which checks signatures but
//                 ignores conditional headers.

#include <memory>
#include <string>
#include <vector>

#include "Support/ServerProcess.h"
#include "Support/TempDir.h"
#include "Sync/S3Config.h"
#include "Sync/S3Store.h"

namespace drovane::test {

class S3TestServer {
  public:
    struct Options {
        std::vector<std::string> buckets{"vault"};
        int pageSize = 1000;
        double writeDelaySeconds = 0;  // how long a PUT holds its key before writing (to provoke races)
    };
    static constexpr const char* accessKey = "AKIDDROVANETEST";
    static constexpr const char* secretKey = "drovane/test+secret=key";
    static constexpr const char* region = "eu-test-1";

    S3TestServer() : S3TestServer(Options{}) {}
    explicit S3TestServer(Options options);

    // "http://127.0.0.1:<port>"
    std::string endpoint() const;
    S3Config config(const std::string& prefix, const std::string& bucket = "vault") const;
    // A store under `prefix` (a fresh unique one when empty) with the server's credentials or the given secret.
    std::unique_ptr<S3Store> store(std::string prefix = "", const std::string& bucket = "vault",
                                   const std::string& secret = secretKey) const;

  private:
    TempDir folder_;
    std::unique_ptr<ServerProcess> process_;
};

class S3rverServer {
  public:
    static constexpr const char* accessKey = "S3RVER";
    static constexpr const char* secretKey = "S3RVER";
    static constexpr const char* bucket = "vault";

    S3rverServer();

    std::string endpoint() const;
    std::unique_ptr<S3Store> store(std::string prefix = "") const;

  private:
    TempDir folder_;
    std::unique_ptr<ServerProcess> process_;
};

// "run-" followed by a fresh UUID and "/": a prefix no other test uses.
std::string uniqueS3Prefix();

}  // namespace drovane::test
