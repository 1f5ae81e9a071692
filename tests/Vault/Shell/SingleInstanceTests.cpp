// One copy per support folder: the first holds the lock and answers on its socket; a later one is told, asks it to
// show its window, and finds the folder free again once the first is gone. The two name their executables to each
// other, and either may be a copy from before they did.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <fstream>
#include <future>
#include <vector>

#include "Platform/SingleInstance.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstance, ASecondCopyAsksTheFirstToShowItsWindow) {
    TempDir home;
    const fs::path folder = home / "Drovane";
    SingleInstance::Claim first = SingleInstance::claim(folder);
    ASSERT_TRUE(first.instance) << first.error.toStdString();
    EXPECT_TRUE(first.instance->isListening());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    int shows = 0;
    QObject::connect(first.instance.get(), &SingleInstance::showRequested, [&] { ++shows; });

    SingleInstance::Claim second = SingleInstance::claim(folder);
    EXPECT_FALSE(second.instance);
    EXPECT_TRUE(second.anotherRuns);
    EXPECT_TRUE(second.error.isEmpty());
    // The asking side blocks as a second launch does; the first copy answers from its event loop.
    std::vector<fs::path> askedFrom;
    QObject::connect(first.instance.get(), &SingleInstance::askedFrom,
                     [&](const fs::path& executable) { askedFrom.push_back(executable); });
    const fs::path later = "/home/ada/.local/opt/drovane/bin/drovane";
    auto asked = std::async(std::launch::async, [&] { return SingleInstance::askRunningToShow(folder, 5000, later); });
    EXPECT_TRUE(waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const SingleInstance::Answer answer = asked.get();
    EXPECT_TRUE(answer.shown);
    EXPECT_EQ(answer.runningExecutable, SingleInstance::thisExecutable());
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(waitUntil([&] { return askedFrom.size() == 1; }));
    EXPECT_EQ(askedFrom, std::vector<fs::path>{later});

    // Once the first copy is gone the next one takes over, replacing the socket file left behind.
    first.instance.reset();
    SingleInstance::Claim next = SingleInstance::claim(folder);
    ASSERT_TRUE(next.instance);
    EXPECT_TRUE(next.instance->isListening());
}

// A copy of an earlier version on the other side: it sends or reads "show" and "ok" alone.
TEST(SingleInstance, ACopyThatNamesNoExecutableIsServedAsBefore) {
    TempDir home;
    const QString socketPath = QString::fromStdString((home / SingleInstance::socketFileName).string());

    // An earlier later copy: "show", then the first line of the answer is "ok".
    SingleInstance::Claim first = SingleInstance::claim(home.path());
    ASSERT_TRUE(first.instance);
    int shows = 0, named = 0;
    QObject::connect(first.instance.get(), &SingleInstance::showRequested, [&] { ++shows; });
    QObject::connect(first.instance.get(), &SingleInstance::askedFrom, [&] { ++named; });
    auto earlier = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(5000)) return QByteArray();
        socket.write("show\n");
        socket.waitForBytesWritten(5000);
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(5000)) return QByteArray();
        return socket.readLine(64).trimmed();
    });
    EXPECT_TRUE(waitUntil([&] { return earlier.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(earlier.get(), "ok");
    EXPECT_TRUE(waitUntil([&] { return shows == 1; }));
    EXPECT_EQ(named, 0);
    first.instance.reset();

    // An earlier running copy: it answers "ok" to the first line and closes.
    QLocalServer running;
    QLocalServer::removeServer(socketPath);
    ASSERT_TRUE(running.listen(socketPath));
    QByteArray received;
    QObject::connect(&running, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = running.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
            if (!socket->canReadLine()) return;
            received = socket->readAll();
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
        });
    });
    auto asked = std::async(std::launch::async, [&] {
        return SingleInstance::askRunningToShow(home.path(), 5000, "/home/ada/.local/opt/drovane/bin/drovane");
    });
    EXPECT_TRUE(waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const SingleInstance::Answer answer = asked.get();
    EXPECT_TRUE(answer.shown);
    EXPECT_FALSE(answer.runningExecutable);
    EXPECT_TRUE(received.startsWith("show\n")) << received.toStdString();
}

TEST(SingleInstance, NobodyAnsweringIsNoConfirmation) {
    TempDir home;
    EXPECT_FALSE(SingleInstance::askRunningToShow(home.path(), 200, "/usr/bin/drovane").shown);
    // A stray connection that sends something else is closed without a show.
    SingleInstance::Claim first = SingleInstance::claim(home.path());
    ASSERT_TRUE(first.instance);
    int shows = 0;
    QObject::connect(first.instance.get(), &SingleInstance::showRequested, [&] { ++shows; });
    auto stray = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString((home / SingleInstance::socketFileName).string()));
        if (!socket.waitForConnected(1000)) return false;
        socket.write("quit\n");
        socket.waitForBytesWritten(1000);
        return !socket.waitForReadyRead(500) || socket.readAll().isEmpty();
    });
    EXPECT_TRUE(waitUntil([&] { return stray.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(stray.get());
    EXPECT_EQ(shows, 0);
}

TEST(SingleInstance, AFolderThatCannotBeMadeIsReported) {
    TempDir home;
    std::ofstream(home / "file") << "not a folder";
    const SingleInstance::Claim claim = SingleInstance::claim(home / "file" / "Drovane");
    EXPECT_FALSE(claim.instance);
    EXPECT_FALSE(claim.anotherRuns);
    EXPECT_FALSE(claim.error.isEmpty());
}

}  // namespace
}  // namespace drovane::test
