/*
 * Keeps the installed extension folder equal to the bundled one. files() reads a folder into a map
 * from relative path to bytes, and refresh() compares the two maps and, on any difference, copies
 * the bundled folder into a staging folder and swaps it in.
 */
#include "Bridge/ExtensionFiles.h"

#include <system_error>

#include "AppIdentity.h"
#include "Platform/InstallLayout.h"
#include "Store/SafeFile.h"

namespace drovane::ExtensionFiles {

namespace fs = std::filesystem;

std::optional<fs::path> bundledURL() {
    const std::optional<fs::path> resources = InstallLayout::resourcesDirectory();
    if (!resources) return std::nullopt;
    return *resources / "extension";
}

fs::path installedURL() { return AppIdentity::supportDirectory() / "extension"; }

FileSet files(const fs::path& folder) noexcept {
    FileSet set;
    try {
        std::error_code error;
        // Keys are paths with the folder's own text cut off the front: for folder /a and file
        // /a/js/x.js the key is /js/x.js, so both folders compare key by key.
        const size_t prefixLength = folder.native().size();
        // Passing `error` makes a failure end the loop instead of throwing, keeping what was
        // gathered before it.
        for (fs::recursive_directory_iterator item(folder, error), end; !error && item != end; item.increment(error)) {
            const bool regular = item->symlink_status(error).type() == fs::file_type::regular;
            if (error || !regular) {
                error.clear();
                continue;
            }
            try {
                if (std::optional<Bytes> content = SafeFile::readRegular(item->path()))
                    set.emplace(item->path().native().substr(prefixLength), std::move(*content));
            } catch (...) {
                // A file that cannot be read counts as absent.
            }
        }
    } catch (...) {
        // Out of memory while listing: what was gathered so far stands.
    }
    return set;
}

void refresh() noexcept { refresh(bundledURL(), installedURL()); }

void refresh(const std::optional<fs::path>& source, const fs::path& installed) noexcept {
    std::error_code error;
    // Without a bundled folder the installed copy is left as it is.
    if (!source || !fs::exists(fs::symlink_status(*source, error))) return;
    if (files(*source) == files(installed)) return;

    const fs::path staging = installed.parent_path() / "extension.new";
    fs::remove_all(staging, error);
    try {
        AppIdentity::ensureDirectory(installed.parent_path());
        fs::copy(*source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The old copy goes only after the copy into staging succeeded; a throw from rename lands
        // in the catch, which clears staging.
        fs::remove_all(installed, error);
        fs::rename(staging, installed);
        return;
    } catch (...) {
        fs::remove_all(staging, error);
    }
}

}  // namespace drovane::ExtensionFiles
