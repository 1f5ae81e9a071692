// A process that ends while the reduced-motion reader is still starting ends cleanly: the reader is stopped and
// joined before the libraries' destructors run, so GIO never loads a module into a GLib already torn down (which
// aborts in GObject's type registration). Runs of the quitting program, several at once so that some quit while
// their reader is in GIO; every run must end with status 0.

#include <gtest/gtest.h>

#include <QProcess>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 10;
constexpr int atOnce = 8;

TEST(ReducedMotionQuit, AProcessThatQuitsWhileTheReaderStartsEndsWithStatusZero) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < atOnce; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            runs.back()->start(QStringLiteral(DROVANE_REDUCED_MOTION_QUIT_PROGRAM), {});
        }
        for (auto& run : runs) {
            ASSERT_TRUE(run->waitForStarted(-1)) << run->errorString().toStdString();
            ASSERT_TRUE(run->waitForFinished(-1));
            EXPECT_EQ(run->exitStatus(), QProcess::NormalExit) << "round " << round << ": ended by a signal";
            EXPECT_EQ(run->exitCode(), 0) << "round " << round;
        }
    }
}

}  // namespace
