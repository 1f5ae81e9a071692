// What Drovane says when it is started while another copy runs: nothing when it is the same copy; which copy runs and
// how to use the one started when it is another one (the build folder's while an install is started), an earlier
// version of this copy (installed again while it ran), or a copy that did not say.

#include <gtest/gtest.h>

#include "Shell/RunningCopy.h"

namespace drovane {
namespace {

const std::filesystem::path build = "/home/ada/drovane/build/bin/drovane";
const std::filesystem::path installed = "/home/ada/.local/opt/drovane/bin/drovane";

TEST(RunningCopy, TheSameCopySaysNothing) {
    EXPECT_FALSE(RunningCopy::handOverLine(installed, installed));
    EXPECT_FALSE(RunningCopy::noticeFor(installed, installed));
    EXPECT_FALSE(RunningCopy::noticeFor(installed, "/home/ada/.local/opt/drovane/bin/../bin/drovane"));
}

TEST(RunningCopy, AnotherCopyIsNamedWithHowToUseTheOneStarted) {
    const std::optional<QString> line = RunningCopy::handOverLine(installed, build);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              "drovane: Drovane is already running from \"/home/ada/drovane/build/bin/drovane\" and shows its window; "
              "this copy (\"/home/ada/.local/opt/drovane/bin/drovane\") ends, as only one copy runs at a time. To use "
              "this one, quit that one (Ctrl+Q in its window) and start this one again.");

    const std::optional<RunningCopy::Notice> notice = RunningCopy::noticeFor(build, installed);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "Drovane is already running");
    EXPECT_EQ(notice->informativeText,
              "This window belongs to the copy at:\n\"/home/ada/drovane/build/bin/drovane\"\n\nThe copy you started "
              "ended, as only one copy runs at a time:\n\"/home/ada/.local/opt/drovane/bin/drovane\"\n\nTo use that "
              "one, quit this one (Ctrl+Q) and start it again.");
}

TEST(RunningCopy, AnEarlierVersionOfThisCopySaysSo) {
    const std::filesystem::path replaced = installed.string() + " (deleted)";
    const std::optional<QString> line = RunningCopy::handOverLine(installed, replaced);
    ASSERT_TRUE(line);
    EXPECT_TRUE(
        line->startsWith("drovane: an earlier version of this copy (\"/home/ada/.local/opt/drovane/bin/drovane\") "
                         "is still running"))
        << line->toStdString();
    const std::optional<RunningCopy::Notice> notice = RunningCopy::noticeFor(replaced, installed);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "An earlier version of Drovane is running");
    EXPECT_TRUE(notice->informativeText.contains("To use the version installed now, quit this one (Ctrl+Q)"));
}

// An older running copy names no executable: the later one still says what happened.
TEST(RunningCopy, ARunningCopyThatDidNotSayIsAnotherCopy) {
    const std::optional<QString> line = RunningCopy::handOverLine(installed, std::nullopt);
    ASSERT_TRUE(line);
    EXPECT_TRUE(
        line->startsWith("drovane: Another copy of Drovane is already running and shows its window; this copy "
                         "(\"/home/ada/.local/opt/drovane/bin/drovane\") ends"))
        << line->toStdString();
}

// Paths are put in as they are, even where they look like placeholders.
TEST(RunningCopy, PathsAreTakenAsTheyAre) {
    const std::optional<RunningCopy::Notice> notice =
        RunningCopy::noticeFor("/opt/%2 drovane/bin/drovane", "/home/%1/<b>x</b>/bin/drovane");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(
        notice->informativeText.startsWith("This window belongs to the copy at:\n\"/opt/%2 drovane/bin/drovane\"\n"
                                           "\nThe copy you started ended, as only one copy runs at a time:\n"
                                           "\"/home/%1/<b>x</b>/bin/drovane\"\n"))
        << notice->informativeText.toStdString();
}

// The other copy names its executable itself, over the instance socket: what a terminal would act on, and a line
// break, are shown escaped, in quotes.
TEST(RunningCopy, AnotherCopysPathIsShownEscaped) {
    const std::optional<QString> line = RunningCopy::handOverLine(installed, "/tmp/\x1b]0;owned\x07\x1b[2J/drovane");
    ASSERT_TRUE(line);
    EXPECT_TRUE(
        line->startsWith("drovane: Drovane is already running from \"/tmp/\\x1b]0;owned\\x07\\x1b[2J/drovane\" and"))
        << line->toStdString();
    const std::optional<RunningCopy::Notice> notice = RunningCopy::noticeFor(build, "/tmp/a\nb/drovane");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->informativeText.contains(":\n\"/tmp/a\\nb/drovane\"\n\n"))
        << notice->informativeText.toStdString();
}

// Two copies whose paths differ are told apart, however they differ: a byte that is not UTF-8 or a control character
// and the text that escapes it, a blank at the end. Each path stands on its line as the log quotes it.
TEST(RunningCopy, TwoPathsNeverReadAlike) {
    const struct {
        const char* name;
        std::string path;
        std::string likeIt;
        QString shown;  // how the first stands on its line
    } cases[] = {
        {"a byte that is not UTF-8, and its escape written out", "/tmp/\xff/drovane", "/tmp/\\xff/drovane",
         "\"/tmp/\\xff/drovane\""},
        {"a control character, and its escape written out", "/tmp/\x1b/drovane", "/tmp/\\x1b/drovane",
         "\"/tmp/\\x1b/drovane\""},
        {"a blank at the end", "/opt/drovane/bin/drovane ", "/opt/drovane/bin/drovane",
         "\"/opt/drovane/bin/drovane \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RunningCopy::Notice> one = RunningCopy::noticeFor(build, c.path);
        const std::optional<RunningCopy::Notice> other = RunningCopy::noticeFor(build, c.likeIt);
        ASSERT_TRUE(one && other);
        EXPECT_NE(one->informativeText, other->informativeText);
        ASSERT_EQ(one->paths.size(), 2);
        EXPECT_EQ(one->paths[1], c.shown);
        EXPECT_TRUE(one->informativeText.contains("\n" + c.shown + "\n")) << one->informativeText.toStdString();
        EXPECT_NE(RunningCopy::handOverLine(c.path, build), RunningCopy::handOverLine(c.likeIt, build));
    }
}

}  // namespace
}  // namespace drovane
