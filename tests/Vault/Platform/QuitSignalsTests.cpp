// SIGTERM and SIGINT sent to this very process: they reach the event loop as a quit request instead of ending it.

#include <gtest/gtest.h>

#include <csignal>

#include "Platform/QuitSignals.h"
#include "WaitUntil.h"

using namespace drovane;
using drovane::test::waitUntil;

namespace {

class QuitSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalsTest, ASignalBecomesAQuitRequestOnTheEventLoop) {
    int requests = 0;
    {
        QuitSignals handler([&] { ++requests; });
        ASSERT_TRUE(handler.isInstalled());
        ASSERT_EQ(::raise(GetParam()), 0);  // would end the test program without the handler
        // The handler only wakes the event loop; the request comes from there.
        EXPECT_EQ(requests, 0);
        EXPECT_TRUE(waitUntil([&] { return requests == 1; }));
        ASSERT_EQ(::raise(GetParam()), 0);
        EXPECT_TRUE(waitUntil([&] { return requests == 2; }));
    }
    // Gone, it gives the signal its default action back.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(GetParam(), nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, QuitSignalsTest, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
