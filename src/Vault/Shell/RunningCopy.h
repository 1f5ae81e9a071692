#pragma once
// What a person is told when Drovane starts while another copy of it runs. Only one copy runs per user: the later one
// asks the running one to show its window and ends. When the two are different copies (a build folder's and an
// install, two installs, or an install that was replaced on disk while it ran), both say which copy runs and how to
// use the one that was started: the later copy on its standard error, the running one in its window. Pure functions;
// any thread.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

namespace drovane::RunningCopy {

// Whether `running` and `started` (absolute executables, symbolic links resolved) are the same copy.
bool isSameCopy(const std::filesystem::path& running, const std::filesystem::path& started);

// The line the later copy `started` writes when the copy `running` (nothing when it did not say, as older copies do
// not) shows its window in its place; nothing when they are the same copy.
std::optional<QString> handOverLine(const std::filesystem::path& started,
                                    const std::optional<std::filesystem::path>& running);

struct Notice {
    QString message;          // the title line
    QString informativeText;  // which copy runs, and how to use the other
    QStringList paths;        // the lines of informativeText that name a copy, as they stand there
};
// What the running copy `running` shows in its window when the copy `started` was started; nothing when they are the
// same copy.
std::optional<Notice> noticeFor(const std::filesystem::path& running, const std::filesystem::path& started);

}  // namespace drovane::RunningCopy
