#include "Bridge/BridgeServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <atomic>

#include "AppIdentity.h"
#include "Bridge/BridgeSocketLoop.h"
#include "Browser/UnixSocket.h"

namespace drovane {

namespace {

Q_LOGGING_CATEGORY(bridgeLog, "drovane.bridge", QtWarningMsg)

constexpr int listenBacklog = 8;

// Shared by every copy of one request's Reply: the first call sends, later ones do nothing, and if no copy ever
// calls, the last one to go sends the fallback.
class PendingReply {
  public:
    PendingReply(std::weak_ptr<BridgeSocketLoop> loop, uint64_t connection)
        : loop_(std::move(loop)), connection_(connection) {}
    ~PendingReply() { send(std::nullopt); }

    void send(std::optional<BridgeResponse> response) {
        if (sent_.exchange(true)) return;
        if (auto loop = loop_.lock()) loop->reply(connection_, std::move(response));
    }

  private:
    std::weak_ptr<BridgeSocketLoop> loop_;
    uint64_t connection_;
    std::atomic<bool> sent_ = false;
};

}  // namespace

BridgeServer::BridgeServer(const std::filesystem::path& socketPath, std::shared_ptr<const BridgePeerCheck> peerCheck,
                           Handler handler, BridgeLimits limits)
    : handler_(std::move(handler)), mainThread_(std::make_unique<QObject>()) {
    AppIdentity::ensureDirectory(socketPath.parent_path());
    const int listener = UnixSocket::listen(socketPath.string(), listenBacklog);
    socketPath_ = socketPath;
    if (struct stat made{}; ::lstat(socketPath.c_str(), &made) == 0) socketFile_ = {made.st_dev, made.st_ino};
    QObject* context = mainThread_.get();
    const auto refused = [](const std::string& line) {
        qCWarning(bridgeLog).noquote() << QString::fromStdString(line);
    };
    // Told on the loop's thread, passed on on the main thread.
    const auto served = [this, context](const std::string& browserExecutable) {
        QMetaObject::invokeMethod(
            context,
            [this, browserExecutable] {
                if (browserServed_) browserServed_(browserExecutable);
            },
            Qt::QueuedConnection);
    };
    // The loop outlives nothing of ours: the destructor stops it before `context` goes, and Qt drops calls queued
    // for a context that is gone.
    loop_ = std::make_shared<BridgeSocketLoop>(
        listener, std::move(peerCheck),
        [this, context](uint64_t connection, BridgeRequest request) {
            QMetaObject::invokeMethod(
                context,
                [this, connection, request = std::move(request)]() mutable { handle(connection, std::move(request)); },
                Qt::QueuedConnection);
        },
        outputLimit, limits, BridgeSocketLoop::Reports{refused, served});
}

BridgeServer::~BridgeServer() {
    loop_->stop();
    // Another file there now (a test's, or one a person put) is not ours to remove.
    if (struct stat now{}; socketFile_ && ::lstat(socketPath_.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) &&
                           std::pair(now.st_dev, now.st_ino) == *socketFile_)
        ::unlink(socketPath_.c_str());
}

std::unique_ptr<BridgeServer> BridgeServer::startForApplication(Handler handler) noexcept {
    try {
        return std::make_unique<BridgeServer>(AppIdentity::bridgeSocketURL(),
                                              std::make_shared<BridgePeerCheck>(BridgePeerCheck::forThisProgram()),
                                              std::move(handler));
    } catch (...) {
        return nullptr;
    }
}

void BridgeServer::handle(uint64_t connection, BridgeRequest request) {
    auto pending = std::make_shared<PendingReply>(loop_, connection);
    try {
        handler_(std::move(request), [pending](BridgeResponse response) { pending->send(std::move(response)); });
    } catch (...) {
        pending->send(std::nullopt);
    }
}

}  // namespace drovane
