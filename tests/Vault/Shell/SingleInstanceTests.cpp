// One copy per support folder: the first holds the lock and answers on its socket; a later one is told, asks it to
// show its window, and finds the folder free again once the first is gone.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <fstream>
#include <future>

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
    auto asked = std::async(std::launch::async, [&] { return SingleInstance::askRunningToShow(folder, 1500); });
    EXPECT_TRUE(waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(shows, 1);

    // Once the first copy is gone the next one takes over, replacing the socket file left behind.
    first.instance.reset();
    SingleInstance::Claim next = SingleInstance::claim(folder);
    ASSERT_TRUE(next.instance);
    EXPECT_TRUE(next.instance->isListening());
}

TEST(SingleInstance, NobodyAnsweringIsNoConfirmation) {
    TempDir home;
    EXPECT_FALSE(SingleInstance::askRunningToShow(home.path(), 200));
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
