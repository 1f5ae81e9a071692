#pragma once
// A real Apache 2.4 for tests, run in the foreground (apache2 -X) on 127.0.0.1 at a free port, with its document
// root, lock database, pid file and logs in a fresh temporary folder. The configuration is tests/Support/apache/
// base.conf plus one site file of directives (for example apache/webdav.conf: mod_dav below /dav/ with Basic
// authentication); in both, @ROOT@, @PORT@ and @MODULES_DIR@ are filled in. Apache is stopped by its process id
// when the object goes, and also dies with the test process.
//
//   test::ApacheServer apache({.siteConfig = test::ApacheServer::config("webdav.conf"),
//                              .users = {{"alice", "secret"}}, .folders = {"dav"}});
//   std::string base = apache.url("/dav/");

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace drovane::test {

class ApacheServer {
  public:
    struct Options {
        std::filesystem::path siteConfig;                        // directives added to base.conf
        std::vector<std::pair<std::string, std::string>> users;  // user name and password, for ROOT/htpasswd
        std::vector<std::string> folders;                        // made below the document root, "a/b" allowed
    };

    // Starts Apache and waits until it accepts connections; throws std::runtime_error (with its error log) when it
    // does not start.
    explicit ApacheServer(const Options& options);
    ~ApacheServer();
    ApacheServer(const ApacheServer&) = delete;
    ApacheServer& operator=(const ApacheServer&) = delete;

    // A file in tests/Support/apache/.
    static std::filesystem::path config(const std::string& name);

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path = "/") const;
    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path documentRoot() const { return root_.path() / "htdocs"; }
    std::string errorLog() const;

    // Stops Apache, as a server that goes down: connections to its port are refused; its files stay.
    void stop();
    // Starts the stopped Apache again on the same port with the same files; throws std::runtime_error (with its
    // error log) when it does not start, for example because another process took the port meanwhile.
    void restart();

  private:
    bool start(const Options& options);  // false when the port was taken meanwhile
    bool launch();                       // runs httpd.conf; false when the port was taken meanwhile

    TempDir root_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace drovane::test
