#pragma once
// A real S3 server for tests: Ceph's RADOS Gateway over one monitor and one in-memory OSD, all on 127.0.0.1 at free
// ports with every file in a fresh scratch folder (tests/Support/ceph/ceph.conf), and a bucket "vault" owned by a
// test user. Starting takes a few seconds, so a test program starts one and gives every store a prefix of its own
// (a fresh remote). The daemons are killed by their process ids when the object goes, and die with the test process.
//
// Unlike AWS S3, the gateway matches If-Match only against the unquoted ETag, answers If-Match on a missing key with
// 412, ignores If-Match on DELETE, and may answer the loser of two racing conditional writes with 500.
//
//   auto store = CephRGW::shared().store();  // over an empty prefix of its own

#include <map>
#include <memory>
#include <string>

#include "Support/BackgroundProgram.h"
#include "Support/TempDir.h"
#include "Sync/HTTPClient.h"
#include "Sync/S3Config.h"
#include "Sync/S3Store.h"

namespace drovane::test {

class CephRGW {
  public:
    static constexpr const char* accessKey = "DROVANETESTACCESS";
    static constexpr const char* secretKey = "drovane-test-secret";
    static constexpr const char* bucket = "vault";
    static constexpr const char* region = "us-east-1";

    // Starts the cluster and the gateway and makes the user and the bucket. Throws std::runtime_error, with the end
    // of the daemons' logs, when they do not come up.
    CephRGW();
    ~CephRGW();
    CephRGW(const CephRGW&) = delete;
    CephRGW& operator=(const CephRGW&) = delete;

    // One gateway for the whole test program, started on first use (from the main thread) and stopped at its end.
    // When it does not start, this and every later call throw std::runtime_error with the reason.
    static CephRGW& shared();

    // "http://127.0.0.1:<port>"
    std::string endpoint() const;
    S3Config config(const std::string& prefix, const std::string& inBucket = bucket) const;
    // A store under `prefix`, a fresh unique one when empty, in `inBucket`.
    std::unique_ptr<S3Store> store(std::string prefix = "", const std::string& inBucket = bucket) const;
    // One request signed as the test user, for `key` in `inBucket` ("" for the bucket itself, which may be followed by
    // a query such as "?versioning"), as the server answers it: for looking at the server's own behaviour, below any
    // store.
    std::pair<Bytes, HTTPResponse> request(const std::string& method, const std::string& key,
                                           const std::map<std::string, std::string>& headers = {}, ByteView body = {},
                                           const std::string& inBucket = bucket) const;
    // Makes the bucket `name` (3 characters or more) for a test that changes a bucket's settings; throws
    // std::runtime_error when the server refuses.
    void makeBucket(const std::string& name) const;

  private:
    bool start();  // false when a port was taken meanwhile
    void stop();
    void createBucket() const;
    std::string logs() const;

    TempDir folder_;
    int monitorPort_ = 0;
    int gatewayPort_ = 0;
    std::unique_ptr<BackgroundProgram> monitor_, osd_, gateway_;
};

}  // namespace drovane::test
