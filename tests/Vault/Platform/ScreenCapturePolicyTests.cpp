/*
 * Checks that applyToAllWindows gives two top-level widgets and a child widget the sharing type
 * "readOnly" when the lookup allows capture and "none" when it does not, switching both ways.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "Platform/ScreenCapturePolicy.h"

using namespace drovane;

TEST(ScreenCapturePolicyTest, ChangingTheSettingAppliesItToEveryOpenWindowAtOnce) {
    bool allowed = false;
    ScreenCapturePolicy::setLookup([&] { return allowed; });
    QWidget first, second;
    // Owned by second and deleted with it.
    auto* child = new QWidget(&second);

    for (bool setting : {true, false}) {
        allowed = setting;
        ScreenCapturePolicy::applyToAllWindows();
        const QString expected = setting ? QStringLiteral("readOnly") : QStringLiteral("none");
        EXPECT_EQ(ScreenCapturePolicy::sharingType(&first), expected);
        EXPECT_EQ(ScreenCapturePolicy::sharingType(&second), expected);
        EXPECT_EQ(ScreenCapturePolicy::sharingType(child), expected);
    }
    // Clears the lookup, since the lambda captures a local that is about to go out of scope.
    ScreenCapturePolicy::setLookup({});
}
