#pragma once
// The Extension section of the Browsers settings page: the unpacked extension's folder for each browser family, for
// the user to load, and the texts around them. Reads the file system on every call; any thread.
//
// One extension serves every supported browser, so both rows normally show the extension folder itself; a
// "chromium" or "firefox" subfolder, when a build has one, is shown for its family instead.

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

namespace drovane::ExtensionFolders {

struct Folder {
    QString title;  // the browsers it is for
    std::filesystem::path path;
};

// The rows for the extension folder `dist` (BrowserIntegration::extensionDistURL()): Chromium and Chrome, then
// Firefox. Empty when there is no folder or nothing exists at its path.
std::vector<Folder> folders(const std::optional<std::filesystem::path>& dist);

// Under the rows: how to load the folder into each browser. For Chromium the path is pasted into the folder
// dialog's location field and taken with Open: Return there closes the dialog without loading anything.
QString loadHelp();
// In place of the rows when the build has no extension files.
QString missingText();
// After a path was copied.
QString copiedText();
// After the file manager could not show `path`.
QString openFailedText(const std::filesystem::path& path);

}  // namespace drovane::ExtensionFolders
