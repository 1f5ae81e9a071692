/*
 * Builds, reads, writes and removes the program's autostart desktop entry. text produces the entry
 * with a quoted Exec line; isOn reads the file and checks the keys that switch it off; setOn
 * writes it atomically or removes it; takeOver rewrites an entry that differs from ours only in
 * its Exec line.
 */
#include "Settings/AutostartEntry.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "AppIdentity.h"
#include "Bytes.h"
#include "Platform/FileSnapshot.h"
#include "Platform/InstallLayout.h"
#include "Settings/DesktopEntryText.h"
#include "Store/AtomicFile.h"
#include "VaultError.h"

namespace fs = std::filesystem;

namespace drovane {

AutostartEntry::AutostartEntry(fs::path folder, fs::path executable, EntryFolders madeFolders)
    : folder_(std::move(folder)), executable_(std::move(executable)), madeFolders_(std::move(madeFolders)) {}

AutostartEntry AutostartEntry::forThisProgram() {
    return AutostartEntry(AppIdentity::userConfigHome() / "autostart", InstallLayout::runningExecutable(),
                          EntryFolders::ofThisUser());
}

fs::path AutostartEntry::path() const { return folder_ / (std::string(AppIdentity::bundleID) + ".desktop"); }

bool AutostartEntry::isOn() const {
    std::error_code error;
    // The error_code form makes a missing file or folder read as off instead of throwing.
    if (!fs::is_regular_file(path(), error)) return false;
    std::ifstream file(path());
    if (!file) return false;
    const std::string entry{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The desktop's own start-up settings switch an entry off with one of these.
    return DesktopEntryText::valueOf(entry, "Hidden") != "true" &&
           DesktopEntryText::valueOf(entry, "X-GNOME-Autostart-enabled") != "false";
}

void AutostartEntry::setOn(bool on) const {
    if (on) {
        const std::string entry = text(executable_);
        // The text is built first, so a path with a control character throws before the folder or
        // file is touched.
        madeFolders_.ensure(folder_);
        AtomicFile::write(asBytes(entry), path());
        return;
    }
    std::error_code error;
    // Removing a file that is not there returns false without setting an error, so switching off a
    // missing entry succeeds.
    fs::remove(path(), error);
    if (error) throw VaultError::io("cannot remove " + path().string() + ": " + error.message());
    madeFolders_.removeIfMadeAndEmpty(folder_, 0);
}

bool AutostartEntry::takeOver() const {
    // Far beyond any entry of ours: a larger file is someone else's.
    constexpr size_t maxEntryBytes = 1 << 16;
    std::error_code error;
    // symlink_status does not follow a link, so a linked entry is never taken over.
    if (fs::symlink_status(path(), error).type() != fs::file_type::regular) return false;
    std::string existing;
    try {
        // A file larger than the limit, or one that cannot be read, is left alone.
        existing = toString(FileSnapshot(path(), maxEntryBytes).bytes());
    } catch (const VaultError&) {
        return false;
    }
    const std::string wanted = text(executable_);
    const std::optional<std::string> started = DesktopEntryText::valueOf(existing, "Exec");
    const std::string exec = "Exec=" + *DesktopEntryText::valueOf(wanted, "Exec") + "\n";
    // An entry with no Exec line, or one already starting this executable, needs no takeover.
    if (!started || "Exec=" + *started + "\n" == exec) return false;
    // What a copy of the program wrote for the executable it starts.
    std::string written = wanted;
    // Puts the other Exec line into our text; the result matches the file only if every other line
    // is exactly ours, so an entry with Hidden=true added stays.
    written.replace(written.find(exec), exec.size(), "Exec=" + *started + "\n");
    if (written != existing) return false;
    AtomicFile::write(asBytes(wanted), path());
    return true;
}

std::string AutostartEntry::quotedExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        // Each backslash added here is doubled again below: a"b becomes "a\"b" and then "a\\"b",
        // and 50% becomes "50%%".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value of a key is itself read with string escapes (\\ for a backslash), before the Exec rules apply.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string AutostartEntry::text(const fs::path& executable) {
    const std::string path = executable.string();
    // A newline or other control character in the path could not stay inside one Exec line, so
    // such a path is refused.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f)
            throw VaultError::io("cannot start " + std::string(AppIdentity::name) +
                                 " at login from a path with a control character");
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << AppIdentity::name << "\n"
          << "Comment=Start " << AppIdentity::name << " at login\n"
          << "Exec=" << quotedExecArgument(path) << "\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    return entry.str();
}

}  // namespace drovane
