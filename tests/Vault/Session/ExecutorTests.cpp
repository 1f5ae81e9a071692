// The background-work contract, pinned on the step-by-step executor the other tests use.

#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ManualExecutor.h"
#include "VaultError.h"

using namespace drovane;
using drovane::test::ManualExecutor;

// ManualExecutor splits a job into steps the test triggers. runWork calls the work and holds its
// result as finished, and deliver hands it to the completion. Until runWork, the job counts as
// waiting and its priority can be read.
TEST(ExecutorTest, WorkRunsWhenTheTestSaysAndItsValueArrivesOnlyWithTheDelivery) {
    ManualExecutor background;
    QObject owner;
    std::vector<std::string> steps;
    background.run(
        &owner, WorkPriority::userInitiated,
        [&] {
            steps.push_back("work");
            return 42;
        },
        [&](Outcome<int> outcome) { steps.push_back("done " + std::to_string(outcome.value())); });
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(background.waiting(), 1u);
    EXPECT_EQ(background.nextPriority(), WorkPriority::userInitiated);

    background.runWork();
    EXPECT_EQ(steps, std::vector<std::string>{"work"});
    EXPECT_EQ(background.finished(), 1u);
    background.deliver();
    EXPECT_EQ(steps, (std::vector<std::string>{"work", "done 42"}));
    EXPECT_EQ(background.waiting() + background.finished(), 0u);
}

TEST(ExecutorTest, AnExceptionOfTheWorkIsRethrownByTheOutcome) {
    ManualExecutor background;
    QObject owner;
    std::string message;
    bool succeeded = true;
    // Work that throws still reaches its completion: succeeded() is false and value() rethrows the
    // VaultError, whose message is pinned here.
    background.run(
        &owner, WorkPriority::utility, []() -> int { throw VaultError::authenticationFailed(); },
        [&](Outcome<int> outcome) {
            succeeded = outcome.succeeded();
            try {
                outcome.value();
            } catch (const VaultError& error) {
                message = error.what();
            }
        });
    background.runAll();
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(message, "Wrong password or corrupted data.");
}

TEST(ExecutorTest, VoidAndMoveOnlyResultsArrive) {
    ManualExecutor background;
    QObject owner;
    bool voidDone = false;
    int movedValue = 0;
    // A void result and a move-only unique_ptr result both reach their completions through runAll.
    background.run(
        &owner, WorkPriority::utility, [] {},
        [&](Outcome<void> outcome) {
            outcome.value();
            voidDone = true;
        });
    background.run(
        &owner, WorkPriority::utility, [] { return std::make_unique<int>(7); },
        [&](Outcome<std::unique_ptr<int>> outcome) { movedValue = *outcome.value(); });
    background.runAll();
    EXPECT_TRUE(voidDone);
    EXPECT_EQ(movedValue, 7);
}

// The owner goes between work and delivery: the work has run, but the completion is skipped
// because its QObject context is gone.
TEST(ExecutorTest, TheCompletionIsDroppedWhenItsContextIsGone) {
    ManualExecutor background;
    auto owner = std::make_unique<QObject>();
    bool workRan = false, delivered = false;
    background.run(
        owner.get(), WorkPriority::utility, [&] { workRan = true; }, [&](Outcome<void>) { delivered = true; });
    background.runWork();
    owner.reset();
    background.deliver();
    EXPECT_TRUE(workRan);
    EXPECT_FALSE(delivered);
}

// The first completion submits a second job, and runAll keeps going until that one is delivered
// too, giving 1 then 2.
TEST(ExecutorTest, RunAllAlsoRunsWorkThatCompletionsSubmit) {
    ManualExecutor background;
    QObject owner;
    std::vector<int> order;
    background.run(
        &owner, WorkPriority::utility, [] { return 1; },
        [&](Outcome<int> first) {
            order.push_back(first.value());
            background.run(
                &owner, WorkPriority::utility, [] { return 2; },
                [&](Outcome<int> second) { order.push_back(second.value()); });
        });
    background.runAll();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
