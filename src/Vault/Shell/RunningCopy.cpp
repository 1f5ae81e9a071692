#include "Shell/RunningCopy.h"

#include <string_view>

#include "OutsideText.h"

namespace drovane::RunningCopy {

namespace fs = std::filesystem;

namespace {

// How Linux names the executable of a process whose file was replaced or removed since it started.
constexpr std::string_view replacedMark = " (deleted)";

// The other copy names its executable itself: quoted as the log quotes it, so that it stays on one line, nothing in it
// acts on a terminal, and two paths never read alike (a byte that is not UTF-8 and the text that escapes it, a blank
// at the end).
QString shown(const fs::path& path) { return QString::fromStdString(OutsideText::quoted(path.string())); }

// `running` as it was before its file was replaced (installed again over it), when it was.
std::optional<fs::path> replacedFile(const fs::path& running) {
    const std::string text = running.string();
    if (!text.ends_with(replacedMark)) return std::nullopt;
    return fs::path(text.substr(0, text.size() - replacedMark.size()));
}

}  // namespace

bool isSameCopy(const fs::path& running, const fs::path& started) {
    return running.lexically_normal() == started.lexically_normal();
}

std::optional<QString> handOverLine(const fs::path& started, const std::optional<fs::path>& running) {
    if (running && isSameCopy(*running, started)) return std::nullopt;
    QString line;
    if (running && replacedFile(*running) == started)
        line = QStringLiteral(
                   "drovane: an earlier version of this copy (%1) is still running and shows its window; this "
                   "version ends, as only one copy runs at a time.")
                   .arg(shown(started));
    else
        line = QStringLiteral("drovane: %1 and shows its window; this copy (%2) ends, as only one copy runs at a time.")
                   .arg(running ? QStringLiteral("Drovane is already running from %1").arg(shown(*running))
                                : QStringLiteral("Another copy of Drovane is already running"),
                        shown(started));
    return line + QStringLiteral(" To use this one, quit that one (Ctrl+Q in its window) and start this one again.");
}

std::optional<Notice> noticeFor(const fs::path& running, const fs::path& started) {
    if (isSameCopy(running, started)) return std::nullopt;
    // Each path on a line of its own, where it is read whole.
    if (replacedFile(running) == started)
        return Notice{QStringLiteral("An earlier version of Drovane is running"),
                      QStringLiteral("This window belongs to the version of this copy that was running before it was "
                                     "installed again:\n%1\n\nTo use the version installed now, quit this one (Ctrl+Q) "
                                     "and start it again.")
                          .arg(shown(started)),
                      {shown(started)}};
    return Notice{QStringLiteral("Drovane is already running"),
                  QStringLiteral("This window belongs to the copy at:\n%1\n\nThe copy you started ended, as only one "
                                 "copy runs at a time:\n%2\n\nTo use that one, quit this one (Ctrl+Q) and start it "
                                 "again.")
                      .arg(shown(running), shown(started)),
                  {shown(running), shown(started)}};
}

}  // namespace drovane::RunningCopy
