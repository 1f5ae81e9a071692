/*
 * Derives install locations by path arithmetic from the running executable's resolved path or from
 * a given install folder, reading only /proc/self/exe, bundle.json and folder listings.
 * containing() resolves an executable and accepts it only when it sits in a folder named bin whose
 * parent holds the bundle file; current() applies this to the running program. holdsOnlyItself()
 * walks the tree level by level, matching each level against the exact names an installation may
 * hold. isReplaceable() adds write and search permission on the folder and on its parent.
 */
#include "Platform/InstallLayout.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "AppIdentity.h"
#include "Model/JSONCoding.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// Whether `folder` holds nothing but entries named in `allowed`.
bool holdsOnly(const fs::path& folder, const std::set<std::string>& allowed) {
    // Any error from opening the folder or stepping through it answers false, so a missing or
    // unreadable folder never counts as holding only allowed names. An empty folder answers true.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
        if (error) return false;
        if (!allowed.contains(entry->path().filename().string())) return false;
    }
    // On a failed open the iterator equals end, so the loop never runs and only this check reports
    // the error.
    return !error;
}

// Whether `folder` is missing or holds nothing but entries named in `allowed`.
bool isMissingOrHoldsOnly(const fs::path& folder, const std::set<std::string>& allowed) {
    std::error_code error;
    // symlink_status does not follow a link, so only a truly absent name counts as missing. A
    // link, even a dangling one, goes on to holdsOnly, where a dangling one fails to open.
    return fs::symlink_status(folder, error).type() == fs::file_type::not_found || holdsOnly(folder, allowed);
}

// Adding, removing or renaming entries needs both write and search permission on the folder.
// access() checks these for the real user id.
bool isWritableFolder(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

}  // namespace

fs::path InstallLayout::runningExecutable() { return fs::read_symlink("/proc/self/exe"); }

fs::path InstallLayout::hostExecutable() {
    const fs::path sibling = runningExecutable().parent_path() / std::string(AppIdentity::hostExecutableName);
    std::error_code error;
    fs::path resolved = fs::canonical(sibling, error);
    // When the host program is absent, canonical fails and the unresolved sibling path is
    // returned, so callers always get a path.
    return error ? sibling : resolved;
}

std::optional<fs::path> InstallLayout::resourcesDirectory() {
    // The folder two levels above the executable, for example /opt/x/bin/app gives /opt/x/share
    // plus the program's own folder; a build tree usually has none.
    const fs::path folder = runningExecutable().parent_path().parent_path() / "share" / "drovane";
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::nullopt;
    return folder;
}

std::optional<InstallLayout> InstallLayout::current() { return containing("/proc/self/exe"); }

std::optional<InstallLayout> InstallLayout::containing(const fs::path& executable) {
    std::error_code error;
    const fs::path resolved = fs::canonical(executable, error);
    // canonical fails for a missing file, so a vanished executable yields nullopt just like one
    // outside a bin folder.
    if (error || resolved.parent_path().filename() != "bin") return std::nullopt;
    InstallLayout layout(resolved.parent_path().parent_path());
    // A missing bundle file sets the error and makes is_regular_file false, so the folder is not
    // taken as an installation.
    if (!fs::is_regular_file(layout.bundleFile(), error)) return std::nullopt;
    return layout;
}

std::optional<InstallLayout::Bundle> InstallLayout::bundle() const {
    std::ifstream file(bundleFile(), std::ios::binary);
    if (!file) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    JSONCoding::JSON json;
    try {
        // Any decoding exception, such as malformed JSON, is turned into nullopt rather than
        // escaping.
        json = JSONCoding::decode(asBytes(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    const auto identifier = json.find("identifier");
    const auto version = json.find("version");
    if (identifier == json.end() || !identifier->is_string() || version == json.end() || !version->is_string())
        return std::nullopt;
    return Bundle{identifier->get<std::string>(), version->get<std::string>()};
}

fs::path InstallLayout::menuEntryFile() const {
    return folder_ / "share" / "applications" / (std::string(AppIdentity::bundleID) + ".desktop");
}

fs::path InstallLayout::iconFile() const {
    return folder_ / "share" / "icons" / "hicolor" / "scalable" / "apps" /
           (std::string(AppIdentity::bundleID) + ".svg");
}

bool InstallLayout::holdsOnlyItself() const {
    // The allowed bin entries follow applicationExecutable(), so renaming it there keeps this
    // check consistent.
    const std::string application = applicationExecutable().filename().string();
    const std::string host(AppIdentity::hostExecutableName);
    const std::string id(AppIdentity::bundleID);
    const fs::path share = folder_ / "share";
    const fs::path icons = share / "icons";
    // share must exist and hold only its three entries. The applications folder and each level of
    // the icon path may be absent, since a release archive leaves the menu entry out. Each icon
    // level admits exactly one name, so any extra theme, size or icon fails the check.
    return holdsOnly(folder_, {"bin", "share"}) && holdsOnly(folder_ / "bin", {application, host}) &&
           holdsOnly(share, {"drovane", "applications", "icons"}) &&
           isMissingOrHoldsOnly(share / "applications", {id + ".desktop"}) &&
           isMissingOrHoldsOnly(icons, {"hicolor"}) && isMissingOrHoldsOnly(icons / "hicolor", {"scalable"}) &&
           isMissingOrHoldsOnly(icons / "hicolor" / "scalable", {"apps"}) &&
           isMissingOrHoldsOnly(icons / "hicolor" / "scalable" / "apps", {id + ".svg"});
}

bool InstallLayout::isReplaceable() const {
    // The parent must be writable too, because replacing the folder changes the entry that names
    // it in the parent.
    return holdsOnlyItself() && isWritableFolder(folder_) && isWritableFolder(folder_.parent_path());
}

}  // namespace drovane
