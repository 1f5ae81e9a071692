// main() of the tests of the application's logic: a QCoreApplication (no display), then GoogleTest.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Update/SwapHelper.h"

int main(int argc, char** argv) {
    // The updater starts this program again as its helper (Update/SwapHelper.h).
    if (const std::optional<int> status = drovane::SwapHelper::runIfAsked(argc, argv)) return *status;
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
