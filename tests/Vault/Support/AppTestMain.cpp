// main() of the application's test programs: a QApplication with the design system installed, then GoogleTest.

#include <gtest/gtest.h>

#include <QApplication>

#include "AppTest.h"
#include "UI/DesignSystem.h"
#include "Update/SwapHelper.h"

int main(int argc, char** argv) {
    // The updater starts this program again as its helper (Update/SwapHelper.h).
    if (const std::optional<int> status = drovane::SwapHelper::runIfAsked(argc, argv)) return *status;
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (!drovane::DesignSystem::install()) {
        fprintf(stderr, "the icon font could not be registered\n");
        return 1;
    }
    drovane::test::useAppearance(false);
    return RUN_ALL_TESTS();
}
