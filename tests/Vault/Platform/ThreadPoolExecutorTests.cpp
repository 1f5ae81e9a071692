// The program's executor: work off the main thread, results back on it.

#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/ThreadPoolExecutor.h"
#include "WaitUntil.h"

using namespace drovane;

TEST(ThreadPoolExecutorTest, WorkRunsInTheBackgroundAndItsOutcomeOnTheMainThread) {
    ThreadPoolExecutor executor;
    QObject owner;
    QThread* main = QThread::currentThread();
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    int value = 0;
    std::string error;
    executor.run(
        &owner, WorkPriority::userInitiated,
        [&] {
            workThread = QThread::currentThread();
            return 6 * 7;
        },
        [&](Outcome<int> outcome) {
            doneThread = QThread::currentThread();
            value = outcome.value();
        });
    executor.run(
        &owner, WorkPriority::utility, []() -> int { throw std::runtime_error("no network"); },
        [&](Outcome<int> outcome) {
            try {
                outcome.value();
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        });
    EXPECT_TRUE(test::waitUntil([&] { return value != 0 && !error.empty(); }, 10000));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(error, "no network");
    EXPECT_NE(workThread, main);
    EXPECT_EQ(doneThread, main);
}

TEST(ThreadPoolExecutorTest, AnOutcomeForAContextThatIsGoneIsDropped) {
    ThreadPoolExecutor executor;
    auto owner = std::make_unique<QObject>();
    std::atomic<bool> workDone = false;
    bool delivered = false;
    executor.run(
        owner.get(), WorkPriority::utility, [&] { workDone = true; }, [&](Outcome<void>) { delivered = true; });
    // Waited for without running the event loop, which would deliver the outcome while the owner is still there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!workDone && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(workDone);
    owner.reset();
    QObject marker;
    bool markerDelivered = false;
    executor.run(
        &marker, WorkPriority::utility, [] {}, [&](Outcome<void>) { markerDelivered = true; });
    EXPECT_TRUE(test::waitUntil([&] { return markerDelivered; }, 10000));
    EXPECT_FALSE(delivered);
}

// With one thread the work runs one job at a time in the order given, and the outcomes come back in that order: the
// session's item writes rely on it.
TEST(ThreadPoolExecutorTest, OneThreadRunsAndAnswersInOrder) {
    ThreadPoolExecutor executor(1);
    QObject owner;
    std::atomic<int> running = 0, mostAtOnce = 0;
    std::vector<int> worked, answered;
    std::mutex workedMutex;
    constexpr int jobs = 40;
    for (int job = 0; job < jobs; ++job)
        executor.run(
            &owner, WorkPriority::userInitiated,
            [&, job] {
                mostAtOnce = std::max(mostAtOnce.load(), ++running);
                QThread::usleep(200);
                {
                    std::lock_guard lock(workedMutex);
                    worked.push_back(job);
                }
                --running;
                return job;
            },
            [&](Outcome<int> outcome) { answered.push_back(outcome.value()); });
    EXPECT_TRUE(test::waitUntil([&] { return answered.size() == size_t(jobs); }, 10000));
    std::vector<int> inOrder(jobs);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(worked, inOrder);
    EXPECT_EQ(answered, inOrder);
    EXPECT_EQ(mostAtOnce.load(), 1);
}

// A long wait holds up no other work, and other work none: with the one thread of the pool taken by a job that ends
// only once the wait has started, the wait still starts, and the job after the wait still runs while it waits.
TEST(ThreadPoolExecutorTest, ALongWaitStartsAtOnceOnAThreadOfItsOwn) {
    ThreadPoolExecutor executor(1);
    QObject owner;
    std::atomic<bool> waitStarted = false, waitEnds = false, afterRan = false;
    bool waitAnswered = false, busyAnswered = false;
    executor.run(
        &owner, WorkPriority::utility,
        [&] {
            while (!waitStarted) std::this_thread::yield();
        },
        [&](Outcome<void>) { busyAnswered = true; });
    executor.run(
        &owner, WorkPriority::longWait,
        [&] {
            waitStarted = true;
            while (!waitEnds) std::this_thread::yield();
        },
        [&](Outcome<void>) { waitAnswered = true; });
    executor.run(
        &owner, WorkPriority::utility, [&] { afterRan = true; }, [](Outcome<void>) {});
    EXPECT_TRUE(test::waitUntil([&] { return busyAnswered && afterRan; }, 10000));
    EXPECT_FALSE(waitAnswered);
    waitStarted = true;  // lets the first job go should the wait never have started
    waitEnds = true;
    EXPECT_TRUE(test::waitUntil([&] { return waitAnswered; }, 10000));
}
