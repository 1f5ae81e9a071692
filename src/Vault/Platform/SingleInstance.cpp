/*
 * Keeps one copy per folder with a lock and a user-only local socket. claim takes the lock and,
 * holding it, listens. serve answers each connection, and askRunningToShow is the client side a
 * later copy uses. Every message is a newline-ended line shorter than longestLine, so neither side
 * buffers without bound. The server accepts "show", then an optional "from" line; any other first
 * line closes the connection.
 */
#include "Platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "AppIdentity.h"

namespace drovane {
namespace {

// A line may carry "from " or "running " and a path.
constexpr qint64 longestLine = 4200;
// Each accepted connection is aborted this long after it arrives, so a stalled client cannot keep
// its socket.
constexpr int connectionLifeMilliseconds = 2000;
// Pause between connection attempts while the lock holder is not yet listening.
constexpr int retryMilliseconds = 50;

constexpr QByteArrayView showLine = "show";
constexpr QByteArrayView okLine = "ok";
constexpr QByteArrayView fromPrefix = "from ";
constexpr QByteArrayView runningPrefix = "running ";

QString socketPathIn(const std::filesystem::path& folder) {
    return QString::fromStdString((folder / SingleInstance::socketFileName).string());
}

// `prefix` and the absolute path `executable` as a line; nothing for a path no line can carry.
QByteArray namingLine(QByteArrayView prefix, const std::filesystem::path& executable) {
    const std::string path = executable.string();
    // Control bytes are refused because a newline in the path would end the line early. With
    // "running " (8 bytes), the path must be shorter than 4192 bytes.
    const bool fits = executable.is_absolute() && path.size() + prefix.size() < longestLine &&
                      std::ranges::none_of(path, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    // An empty line makes the sender send only its first line, as an older copy would.
    if (!fits) return {};
    return prefix.toByteArray() + QByteArray::fromStdString(path) + '\n';
}

// The path a line beginning with `prefix` names; nothing for another line or one that names no absolute path.
std::optional<std::filesystem::path> namedIn(const QByteArray& line, QByteArrayView prefix) {
    if (!line.startsWith(prefix)) return std::nullopt;
    std::filesystem::path path(line.sliced(prefix.size()).toStdString());
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// The next line without its end; nothing for one longer than any request.
std::optional<QByteArray> nextLineOf(QLocalSocket& socket) {
    QByteArray line = socket.readLine(longestLine + 1);
    // A line cut off by the length limit lacks its newline and is refused.
    if (!line.endsWith('\n')) return std::nullopt;
    line.chop(1);
    return line;
}

}  // namespace

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& folder) {
    Claim claim;
    // Any exception from creating the folder or taking the lock becomes Claim::error instead of
    // escaping.
    try {
        AppIdentity::ensureDirectory(folder);
        std::optional<InstanceLock> lock = InstanceLock::tryAcquire(folder / lockFileName);
        // The lock is held elsewhere, so the other copy's socket is left alone.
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

std::filesystem::path SingleInstance::thisExecutable() {
    std::error_code error;
    // With an error_code, a failed read gives an empty path, which namingLine refuses because it
    // is not absolute.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

SingleInstance::SingleInstance(InstanceLock lock, const std::filesystem::path& socketPath)
    : lock_(std::move(lock)), server_(new QLocalServer(this)) {
    const QString path = QString::fromStdString(socketPath.string());
    // Holding the lock, nobody else can be listening: whatever socket file is there was left behind.
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen shows only through isListening.
    server_->listen(path);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

SingleInstance::~SingleInstance() { server_->close(); }

bool SingleInstance::isListening() const { return server_->isListening(); }

void SingleInstance::serve() {
    // Each pending connection gets its own handlers and deletes itself once disconnected.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(connectionLifeMilliseconds, socket, [socket] { socket->abort(); });
        // shown is per-connection state kept in the mutable lambda. It stays false until a valid
        // "show" has been answered.
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, shown = false]() mutable {
            while (socket->canReadLine()) {
                const std::optional<QByteArray> line = nextLineOf(*socket);
                // After the answer, the next line ends the exchange whether or not it names a
                // path.
                if (shown) {
                    // The asking copy's executable, its last line.
                    if (const auto from = line ? namedIn(*line, fromPrefix) : std::nullopt) emit askedFrom(*from);
                    socket->disconnectFromServer();
                    return;
                }
                // A refused line (nullopt) also differs from "show" and closes the connection.
                if (line != showLine.toByteArray()) {
                    socket->disconnectFromServer();
                    return;
                }
                shown = true;
                // "ok" is written and flushed before showRequested is emitted. An unreadable
                // executable leaves only the "ok" line.
                socket->write(okLine.toByteArray() + '\n' + namingLine(runningPrefix, thisExecutable()));
                socket->flush();
                emit showRequested();
            }
            // More than longestLine bytes with no newline means an overlong line: the connection
            // is dropped rather than buffered.
            if (socket->bytesAvailable() > longestLine) socket->abort();
        });
    }
}

SingleInstance::Answer SingleInstance::askRunningToShow(const std::filesystem::path& folder, int timeoutMilliseconds,
                                                        const std::filesystem::path& executable) {
    const QString path = socketPathIn(folder);
    // One deadline covers connecting, writing and both reads across all retries.
    const QDeadlineTimer deadline(timeoutMilliseconds);
    const auto nextLine = [&deadline](QLocalSocket& socket) -> std::optional<QByteArray> {
        while (!socket.canReadLine()) {
            if (socket.bytesAvailable() > longestLine || !socket.waitForReadyRead(int(deadline.remainingTime())))
                return std::nullopt;
        }
        return nextLineOf(socket);
    };
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            Answer answer;
            // For example, the request is "show\nfrom /usr/bin/app\n" when the path fits, or just
            // "show\n" when it does not.
            socket.write(showLine.toByteArray() + '\n' + namingLine(fromPrefix, executable));
            if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return answer;
            // A closed socket or an expired deadline gives nullopt, which is not "ok".
            answer.shown = nextLine(socket) == okLine.toByteArray();
            // An older running copy closes after "ok": the wait ends there.
            if (answer.shown)
                if (const std::optional<QByteArray> line = nextLine(socket))
                    answer.runningExecutable = namedIn(*line, runningPrefix);
            return answer;
        }
        // The running copy may hold the lock but not be listening yet.
        QThread::msleep(retryMilliseconds);
    }
    // The deadline passed without any connection, so nothing was shown.
    return {};
}

}  // namespace drovane
