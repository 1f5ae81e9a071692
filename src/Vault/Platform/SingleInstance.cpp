#include "Platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "AppIdentity.h"

namespace drovane {
namespace {

constexpr qint64 longestRequest = 64;
constexpr int connectionLifeMilliseconds = 2000;
constexpr int retryMilliseconds = 50;

QString socketPathIn(const std::filesystem::path& folder) {
    return QString::fromStdString((folder / SingleInstance::socketFileName).string());
}

}  // namespace

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& folder) {
    Claim claim;
    try {
        AppIdentity::ensureDirectory(folder);
        std::optional<InstanceLock> lock = InstanceLock::tryAcquire(folder / lockFileName);
        if (!lock) {
            claim.anotherRuns = true;
            return claim;
        }
        claim.instance.reset(new SingleInstance(std::move(*lock), folder / socketFileName));
    } catch (const std::exception& error) {
        claim.error = QString::fromUtf8(error.what());
    }
    return claim;
}

SingleInstance::SingleInstance(InstanceLock lock, const std::filesystem::path& socketPath)
    : lock_(std::move(lock)), server_(new QLocalServer(this)) {
    const QString path = QString::fromStdString(socketPath.string());
    // Holding the lock, nobody else can be listening: whatever socket file is there was left behind.
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(path);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

SingleInstance::~SingleInstance() { server_->close(); }

bool SingleInstance::isListening() const { return server_->isListening(); }

void SingleInstance::serve() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(connectionLifeMilliseconds, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestRequest) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(longestRequest).trimmed();
            if (line == "show") {
                socket->write("ok\n");
                socket->flush();
                emit showRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningToShow(const std::filesystem::path& folder, int timeoutMilliseconds) {
    const QString path = socketPathIn(folder);
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write("show\n");
            if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
            }
            return socket.readLine(longestRequest).trimmed() == "ok";
        }
        // The running copy may hold the lock but not be listening yet.
        QThread::msleep(retryMilliseconds);
    }
    return false;
}

}  // namespace drovane
