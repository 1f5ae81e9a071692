// Concealed copies on a real X server, as another program (xclip) sees them.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include "AppTest.h"
#include "Platform/SystemClipboard.h"
#include "Session/Clipboard.h"
#include "VirtualScheduler.h"
#include "Xclip.h"

using namespace drovane;
using test::clipboardTargets;
using test::pastedText;
using test::xclip;

namespace {

// Members are built in declaration order, so time and system exist before clipboard is built from
// them. The clipboard's delays run on the virtual scheduler, so they pass only when a test
// advances it.
class SystemClipboardTest : public ::testing::Test {
  protected:
    test::VirtualScheduler time;
    SystemClipboard system;
    Clipboard clipboard{system, time};

    // Clears the real X clipboard, so a copy one test leaves is not pasted by the next.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

}  // namespace

TEST_F(SystemClipboardTest, AnotherProgramPastesTheCopyAndSeesItsMarkersUntilTheDelayIsOver) {
    clipboard.copyConcealed(QStringLiteral("correct horse ✓"), 30);
    EXPECT_EQ(pastedText(), QStringLiteral("correct horse ✓"));
    const QStringList targets = clipboardTargets();
    EXPECT_TRUE(targets.contains("x-kde-passwordManagerHint")) << targets.join(' ').toStdString();
    EXPECT_TRUE(targets.contains("org.nspasteboard.ConcealedType")) << targets.join(' ').toStdString();
    EXPECT_EQ(xclip({"-t", "x-kde-passwordManagerHint", "-o"}).output, "secret");

    // Of the 30-second delay, 29.9 seconds leave the copy in place; the last tenth clears it, and
    // the program then no longer owns the clipboard.
    time.advance(29.9);
    EXPECT_EQ(pastedText(), QStringLiteral("correct horse ✓"));
    time.advance(0.1);
    EXPECT_EQ(pastedText(), QString());
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
}

TEST_F(SystemClipboardTest, WhatAnotherProgramCopiedMeanwhileIsLeftAlone) {
    clipboard.copyConcealed(QStringLiteral("s3cret"), 30);
    ASSERT_EQ(pastedText(), "s3cret");
    // xclip takes the selection and keeps serving it in the foreground until it is stopped.
    QProcess other;
    other.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i", "-quiet"});
    ASSERT_TRUE(other.waitForStarted(10000));
    other.write("a recipe");
    other.closeWriteChannel();
    // Time is advanced only once xclip has taken the selection, so the expiry meets another
    // owner's text and must leave it.
    EXPECT_TRUE(test::waitUntil([&] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10000));

    time.advance(30);
    EXPECT_EQ(pastedText(), "a recipe");
    other.kill();
    other.waitForFinished();
}

TEST_F(SystemClipboardTest, ALaterCopyOfOurOwnIsLeftAloneToo) {
    clipboard.copyConcealed(QStringLiteral("s3cret"), 30);
    // The program's own later copy replaces the concealed one; the earlier copy's expiry must not
    // clear it.
    QGuiApplication::clipboard()->setText(QStringLiteral("a user name"));
    time.advance(30);
    EXPECT_EQ(pastedText(), "a user name");
}
