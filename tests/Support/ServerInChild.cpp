/*
 * Forks a child that runs the given Serve function and talks to it over two pipes: the child
 * writes the server's address as one line on one pipe, then blocks reading the other until the
 * parent closes its end. The constructor returns once it has that line, and the destructor closes
 * the stop pipe and reaps the child.
 */
#include "ServerInChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "ApacheServer.h"

namespace drovane::test {

ServerInChild::ServerInChild(Serve serve) {
    int toParent[2], fromParent[2];
    if (::pipe2(toParent, O_CLOEXEC) != 0 || ::pipe2(fromParent, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(toParent[0]);
        ::close(fromParent[1]);
        int status = 0;
        try {
            // ready returns only when the read sees end of file, that is once the destructor
            // closes stop_; serve then shuts the server down and the child exits.
            serve([&](const std::string& address) {
                const std::string line = address + "\n";
                if (::write(toParent[1], line.data(), line.size()) < 0) return;
                char ignored;
                while (::read(fromParent[0], &ignored, 1) > 0) {
                }  // until the parent closes its end
            });
        } catch (const std::exception& error) {
            // A child that throws exits with status 1 without sending a line, so the parent's read
            // meets end of file and address_ stays empty.
            std::fprintf(stderr, "server in child: %s\n", error.what());
            status = 1;
        }
        ::_exit(status);
    }
    ::close(toParent[1]);
    ::close(fromParent[0]);
    stop_ = fromParent[1];
    char c;
    while (::read(toParent[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    ::close(toParent[0]);
}

ServerInChild::Serve ServerInChild::apacheWebDAV(const char* user, const char* password,
                                                 std::function<void(const std::string& address)> prepare) {
    // user and password are captured as pointers, so the test process copies no credential; the
    // ApacheServer exists only inside the child.
    return [user, password, prepare = std::move(prepare)](const Ready& ready) {
        ApacheServer server(
            {.siteConfig = ApacheServer::config("webdav.conf"), .users = {{user, password}}, .folders = {"dav"}});
        const std::string address = server.url("/dav/vault/");
        if (prepare) prepare(address);
        ready(address);
    };
}

ServerInChild::~ServerInChild() {
    if (stop_ >= 0) ::close(stop_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

}  // namespace drovane::test
