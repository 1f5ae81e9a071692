#pragma once
// A bridge server for host tests on a real Unix socket: answers the host's greeting as the application does (or as
// set), then each request with {"id", "ok": true, "seen"}, where "seen" is the request as it arrived, or misbehaves
// as queued. Serves one connection at a time.

#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace drovane::test {

class TestBridge {
  public:
    // Not compact, and with an id no request carries: the host must pass it on untouched.
    static constexpr const char* verbatimReply = " {\"ok\" : true,\n  \"id\": 99} ";

    enum class Behaviour {
        answer,
        answerThenClose,        // replies, then closes the connection before the next request
        closeWithoutReply,      // reads the request and closes
        oversizedReply,         // announces a reply of 1,048,577 bytes and sends nothing more
        partialReplyThenClose,  // sends half a reply frame and closes
        answerVerbatim,         // replies with verbatimReply, whatever the request
    };

    // How the greeting that opens a connection is answered.
    enum class Greeting {
        accept,   // BridgeGreeting::accepted, as the application does
        asOlder,  // as an application that does not know it: a request without "id", {"id":0,...,"bad_request"}
        ignore,   // never answered, the connection left open
        refuse,   // the connection closed, as after a failed peer check
    };

    // Creates the socket's folder and listens at `socketPath`.
    explicit TestBridge(const std::filesystem::path& socketPath);
    ~TestBridge();
    TestBridge(const TestBridge&) = delete;
    TestBridge& operator=(const TestBridge&) = delete;

    // How to treat the next requests, in arrival order; requests beyond the queue are answered.
    void queue(std::vector<Behaviour> behaviours);
    void setGreeting(Greeting greeting);
    // The requests, the greetings not among them.
    std::vector<nlohmann::json> requests() const;
    int connections() const;
    int greetings() const;

  private:
    void serve();
    void serveConnection(int fd);
    Behaviour nextBehaviour();

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::deque<Behaviour> behaviours_;
    Greeting greeting_ = Greeting::accept;
    std::vector<nlohmann::json> requests_;
    int connections_ = 0;
    int greetings_ = 0;
    std::thread thread_;
};

}  // namespace drovane::test
