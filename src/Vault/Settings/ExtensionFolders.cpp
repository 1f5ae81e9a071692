/*
 * Builds the two extension-folder rows and the fixed texts of the Browsers page's Extension
 * section. Each row's path is its family's subfolder when that is a directory, else the extension
 * folder itself.
 */
#include "Settings/ExtensionFolders.h"

namespace fs = std::filesystem;

namespace drovane::ExtensionFolders {

namespace {

fs::path folderFor(const fs::path& dist, const char* family) {
    std::error_code error;
    const fs::path own = dist / family;
    // Uses the error_code overload, so an unreadable path counts as no subfolder instead of
    // throwing.
    return fs::is_directory(own, error) ? own : dist;
}

}  // namespace

std::vector<Folder> folders(const std::optional<fs::path>& dist) {
    std::error_code error;
    // An existence check that fails with an error also yields no rows.
    if (!dist || !fs::exists(*dist, error)) return {};
    return {{QStringLiteral("Chromium, Chrome"), folderFor(*dist, "chromium")},
            {QStringLiteral("Firefox"), folderFor(*dist, "firefox")}};
}

QString loadHelp() {
    return QStringLiteral(
        "Extensions page → Developer mode → Load unpacked → Ctrl+L, paste the path and click Open. Firefox: "
        "about:debugging → Load Temporary Add-on → manifest.json. If the browser already lists Drovane from another "
        "folder, remove it first: this folder never moves, so the extension keeps working after updates.");
}

QString missingText() {
    return QStringLiteral("Extension files are not inside this build. Build it again with scripts/build.");
}

QString copiedText() {
    return QStringLiteral("Path copied. In the Load unpacked dialog press Ctrl+L, paste it and click Open.");
}

QString openFailedText(const fs::path& path) {
    return QStringLiteral("The file manager could not open ") + QString::fromStdString(path.string());
}

}  // namespace drovane::ExtensionFolders
