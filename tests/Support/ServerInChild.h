#pragma once
// A test server started in a child process made for it, so that its own copies of a credential (its configuration,
// the requests it received) are not in the test process's memory, which memory tests search.
//
//   ServerInChild apache([](const auto& ready) {
//       ApacheServer server({...});
//       ready(server.url("/dav/vault/"));
//   });
//   if (apache.address().empty()) ...  // it did not start

#include <sys/types.h>

#include <functional>
#include <string>

namespace drovane::test {

class ServerInChild {
  public:
    using Ready = std::function<void(const std::string& address)>;
    using Serve = std::function<void(const Ready& ready)>;

    // `serve` runs in the child: it starts the server, calls `ready` with the server's address once it answers, and
    // stops the server when `ready` returns, which it does once this object goes.
    explicit ServerInChild(Serve serve);

    // What to serve for Apache's WebDAV (ApacheServer with webdav.conf) with one user; the address is that of the
    // collection "/dav/vault/", which does not exist yet. `prepare`, when given, runs in the child with that address
    // before it is announced. `user` and `password` are constants: the test process makes no copy of them.
    static Serve apacheWebDAV(const char* user, const char* password,
                              std::function<void(const std::string& address)> prepare = {});
    ~ServerInChild();
    ServerInChild(const ServerInChild&) = delete;
    ServerInChild& operator=(const ServerInChild&) = delete;

    // Empty when the server did not start.
    const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    int stop_ = -1;
    std::string address_;
};

}  // namespace drovane::test
