// Concealed copies on a real X server, as another program (xclip) sees them.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include "AppTest.h"
#include "Platform/SystemClipboard.h"
#include "Session/Clipboard.h"
#include "VirtualScheduler.h"

using namespace drovane;

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

// Runs xclip on the clipboard selection while our event loop keeps turning: we are the selection's owner and must
// answer its requests.
Run xclip(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xclip"), QStringList{"-selection", "clipboard"} + arguments);
    if (!process.waitForStarted(10000)) return {};
    test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

QString pasted() {
    Run run = xclip({"-o"});
    return run.exitCode == 0 ? run.output : QString();
}

class SystemClipboardTest : public ::testing::Test {
  protected:
    test::VirtualScheduler time;
    SystemClipboard system;
    Clipboard clipboard{system, time};

    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

}  // namespace

TEST_F(SystemClipboardTest, AnotherProgramPastesTheCopyAndSeesItsMarkersUntilTheDelayIsOver) {
    clipboard.copyConcealed(QStringLiteral("correct horse ✓"), 30);
    EXPECT_EQ(pasted(), QStringLiteral("correct horse ✓"));
    QStringList targets = xclip({"-t", "TARGETS", "-o"}).output.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(targets.contains("x-kde-passwordManagerHint")) << targets.join(' ').toStdString();
    EXPECT_TRUE(targets.contains("org.nspasteboard.ConcealedType")) << targets.join(' ').toStdString();
    EXPECT_EQ(xclip({"-t", "x-kde-passwordManagerHint", "-o"}).output, "secret");

    time.advance(29.9);
    EXPECT_EQ(pasted(), QStringLiteral("correct horse ✓"));
    time.advance(0.1);
    EXPECT_EQ(pasted(), QString());
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
}

TEST_F(SystemClipboardTest, WhatAnotherProgramCopiedMeanwhileIsLeftAlone) {
    clipboard.copyConcealed(QStringLiteral("s3cret"), 30);
    ASSERT_EQ(pasted(), "s3cret");
    // xclip takes the selection and keeps serving it in the foreground until it is stopped.
    QProcess other;
    other.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i", "-quiet"});
    ASSERT_TRUE(other.waitForStarted(10000));
    other.write("a recipe");
    other.closeWriteChannel();
    EXPECT_TRUE(test::waitUntil([&] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10000));

    time.advance(30);
    EXPECT_EQ(pasted(), "a recipe");
    other.kill();
    other.waitForFinished();
}

TEST_F(SystemClipboardTest, ALaterCopyOfOurOwnIsLeftAloneToo) {
    clipboard.copyConcealed(QStringLiteral("s3cret"), 30);
    QGuiApplication::clipboard()->setText(QStringLiteral("a user name"));
    time.advance(30);
    EXPECT_EQ(pasted(), "a user name");
}
