// A program that starts reading the desktop's reduced-motion setting and returns at once, while the reader is still
// starting (loading GIO's modules): ReducedMotionQuitTests runs it many times and expects status 0 every time.

#include <QCoreApplication>

#include "Platform/ReducedMotion.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    drovane::ReducedMotion::watch();
    return 0;
}
