/*
 * Keeps the user's desktop menu entry and icon pointing at this installation. forThisProgram
 * decides whether the running program qualifies. text builds the entry from the template, with the
 * executable put in and the mark appended. refresh compares what is on disk with that text before
 * writing anything. Reads go through contentsOf, which gives nullopt for an absent or unusable
 * file. Writes go through writeInto, which makes missing folders via EntryFolders first; the icon
 * is written before the entry.
 */
#include "Shell/DesktopMenuEntry.h"

#include <algorithm>
#include <system_error>

#include "AppIdentity.h"
#include "Platform/FileSnapshot.h"
#include "Settings/AutostartEntry.h"
#include "Settings/DesktopEntryText.h"
#include "Shell/DesktopEntryTemplate.h"
#include "Shell/EntryFolders.h"
#include "Shell/InstallLocation.h"
#include "Store/AtomicFile.h"
#include "VaultError.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// Far beyond any menu entry or icon of ours: a larger file is someone else's.
constexpr size_t maxFileBytes = 1 << 20;

// The file's bytes; nullopt when there is nothing there, or something that cannot be one of ours (not a regular file,
// too large, unreadable).
std::optional<std::string> contentsOf(const fs::path& file) {
    std::error_code error;
    // symlink_status does not follow a link, so only a truly absent path returns here without
    // reading; a dangling link goes on to the snapshot.
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) return std::nullopt;
    try {
        return toString(FileSnapshot(file, maxFileBytes).bytes());
    } catch (const VaultError&) {
        return std::nullopt;
    }
}

// Puts `contents` at `file`, making its folder when missing (recorded in `made`); a failure names the folder that
// could not take it.
void writeInto(const fs::path& file, const std::string& contents, const EntryFolders& made) {
    try {
        // The folder must exist before the atomic write, and ensure records any folder it had to
        // make.
        made.ensure(file.parent_path());
        AtomicFile::write(asBytes(contents), file);
    } catch (const VaultError& error) {
        // The error is wrapped so that its message names the folder that could not take the file.
        throw VaultError::io("cannot write into " + file.parent_path().string() + ": " + error.what());
    }
}

}  // namespace

DesktopMenuEntry::DesktopMenuEntry(InstallLayout installation, fs::path dataHome)
    : installation_(std::move(installation)), dataHome_(std::move(dataHome)) {}

std::optional<DesktopMenuEntry> DesktopMenuEntry::forThisProgram() {
    const std::optional<InstallLayout> installation = InstallLayout::current();
    if (!installation || !installation->holdsOnlyItself()) return std::nullopt;
    if (InstallLocation::placeOf(InstallLayout::runningExecutable(), InstallLocation::ofThisComputer()) !=
        InstallLocation::Place::kept)
        return std::nullopt;
    return DesktopMenuEntry(*installation, AppIdentity::userDataHome());
}

fs::path DesktopMenuEntry::entryFile() const {
    return dataHome_ / "applications" / (std::string(AppIdentity::bundleID) + ".desktop");
}

fs::path DesktopMenuEntry::iconFile() const {
    return dataHome_ / "icons" / "hicolor" / "scalable" / "apps" / (std::string(AppIdentity::bundleID) + ".svg");
}

std::string DesktopMenuEntry::text(const fs::path& executable) {
    const std::string path = executable.string();
    // Each byte is taken as unsigned char, so UTF-8 bytes at 0x80 and above pass while bytes below
    // 0x20 and 0x7f are refused.
    if (std::ranges::any_of(path, [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        throw VaultError::io("cannot add " + std::string(AppIdentity::name) +
                             " to the menu from a path with a control character");
    std::string entry(desktopEntryTemplate);
    const std::string placeholder = "@DROVANE_EXEC@";
    // Only the first placeholder is replaced; a template without one is used as it stands.
    if (const auto at = entry.find(placeholder); at != std::string::npos)
        entry.replace(at, placeholder.size(), AutostartEntry::quotedExecArgument(path));
    // The mark must start a line of its own, or it would run onto the template's last line.
    if (!entry.ends_with('\n')) entry += '\n';
    return entry + markKey + "=true\n";
}

DesktopMenuEntry::Outcome DesktopMenuEntry::refresh() const {
    const std::string wanted = text(installation_.applicationExecutable());
    Outcome outcome = Outcome::written;
    if (const std::optional<std::string> existing = contentsOf(entryFile())) {
        using DesktopEntryText::valueOf;
        // An unmarked entry returns before the icon is looked at, so both files stay untouched.
        if (valueOf(*existing, markKey) != "true") return Outcome::notOurs;
        // Only Exec is compared, so other edits survive. A user who set NoDisplay=true while Exec
        // still names this program gets unchanged and no write.
        if (valueOf(*existing, "Exec") == valueOf(wanted, "Exec")) outcome = Outcome::unchanged;
    } else {
        std::error_code error;
        // Something we cannot read stands there: not ours to replace.
        if (fs::symlink_status(entryFile(), error).type() != fs::file_type::not_found) return Outcome::notOurs;
    }

    // The icon is copied even when the entry is unchanged, but only when the installation has one
    // and the copy differs from it.
    if (const std::optional<std::string> icon = contentsOf(installation_.iconFile());
        icon && contentsOf(iconFile()) != icon)
        writeInto(iconFile(), *icon, EntryFolders::inDataHome(dataHome_));
    if (outcome == Outcome::written) writeInto(entryFile(), wanted, EntryFolders::inDataHome(dataHome_));
    return outcome;
}

}  // namespace drovane
