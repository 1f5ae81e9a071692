#pragma once
// A bridge server that answers every framed request with the same payload, on a real Unix socket: the application's
// side of drovane-host with no work of its own. Serves any number of connections at once, one thread each.

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "Bytes.h"

namespace drovane::bench {

class EchoBridge {
  public:
    // Listens at `socketPath`; its folder must exist.
    explicit EchoBridge(const std::filesystem::path& socketPath);
    ~EchoBridge();
    EchoBridge(const EchoBridge&) = delete;
    EchoBridge& operator=(const EchoBridge&) = delete;

  private:
    void acceptLoop();
    static void echo(int fd);

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// One end of a framed stream: sends a request frame and waits for the one reply frame.
class FramedPeer {
  public:
    FramedPeer(int writeFD, int readFD) : writeFD_(writeFD), readFD_(readFD) {}
    // The reply's payload; throws std::runtime_error when the stream fails or ends first.
    Bytes roundTrip(ByteView payload);

  private:
    int writeFD_;
    int readFD_;
    Bytes buffer_ = Bytes(65536);
};

}  // namespace drovane::bench
