#pragma once
// The servers of the store tests, started the same way for the benchmarks, each on 127.0.0.1 at a free port with
// its files in a scratch folder and stopped when the object goes:
//   ApacheWebDAV   Apache 2.4 in the foreground (apache2 -X) with the store tests' configuration
//                  (tests/Support/apache/base.conf and webdav.conf): mod_dav below /dav/, Basic authentication;
//   S3TestServer   the store tests' S3 server (tests/VaultCore/Stores/S3/s3_test_server.py), which checks every
//                  signature and honours conditional writes like S3.

#include <memory>
#include <string>

#include "ChildProcess.h"
#include "ScratchFolder.h"
#include "Sync/RemoteStore.h"

namespace drovane::bench {

class ApacheWebDAV {
  public:
    // Throws std::runtime_error (with Apache's error log) when Apache does not come up.
    ApacheWebDAV();

    // A WebDAV store in the fresh folder /dav/<folder>/.
    std::shared_ptr<RemoteStore> store(const std::string& folder) const;

  private:
    bool start();

    ScratchFolder root_{"apache"};
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

class S3TestServer {
  public:
    // Throws std::runtime_error when the server does not print its port in time.
    S3TestServer();

    // An S3 store under the fresh key prefix <prefix>/ of the bucket "vault".
    std::shared_ptr<RemoteStore> store(const std::string& prefix) const;

  private:
    ScratchFolder root_{"s3"};
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace drovane::bench
