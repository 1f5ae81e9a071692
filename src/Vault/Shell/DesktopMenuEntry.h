#pragma once
// The desktop's menu entry for an installation in a folder of its own (~/.local/opt/drovane, /opt/drovane). No
// desktop reads menu entries from such a folder's share/applications, and the prefixes desktops read (~/.local,
// /usr/local) hold other programs too, so the updater cannot replace them. So the program puts its entry and icon
// where the user's desktop reads them, at every start:
//
//   <data home>/applications/com.qorvanti.drovane.desktop                the entry, Exec naming this bin/drovane
//   <data home>/icons/hicolor/scalable/apps/com.qorvanti.drovane.svg     a copy of the installation's icon
//
// where <data home> is $XDG_DATA_HOME (~/.local/share). The entry is the installation's own (drovane.desktop.in)
// with the line "X-Drovane-Menu-Entry=true", which marks it as ours: an entry there without it (the user's own, or
// the one `cmake --install --prefix ~/.local` lays out) is never touched. Ours is written again when its Exec names
// another program (the folder moved, or another copy of Drovane started last) and otherwise kept as it is, so what a
// menu editor changed in it (NoDisplay=true, another name) stays. The icon is ours while the entry is: it follows the
// installation's icon. Removing both files takes Drovane out of the menu until the program starts again. The folders
// it makes for them are recorded in the data home's EntryFolders, for scripts/uninstall.
//
// Synchronous file work on the caller's thread.

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/InstallLayout.h"

namespace drovane {

class DesktopMenuEntry {
  public:
    // The key that marks an entry as written by the program, with the value "true".
    static constexpr const char* markKey = "X-Drovane-Menu-Entry";

    // The entry of `installation` (absolute paths) in the data home `dataHome`.
    DesktopMenuEntry(InstallLayout installation, std::filesystem::path dataHome);
    // The running program's entry in AppIdentity::userDataHome(), when it runs from an installation that holds only
    // itself (InstallLayout::holdsOnlyItself) in a place the user keeps (InstallLocation::Place::kept): not from a
    // build folder, a shared prefix, or an archive unpacked into the downloads or temporary folder. Else nullopt.
    static std::optional<DesktopMenuEntry> forThisProgram();

    std::filesystem::path entryFile() const;
    std::filesystem::path iconFile() const;

    enum class Outcome {
        written,    // the entry was missing or named another program: written for this installation
        unchanged,  // ours and naming this installation already (its icon brought up to date)
        notOurs,    // an entry without the mark is there: left alone, and the icon too
    };
    // Makes sure the menu has this installation's entry, as above. Throws VaultError::io "cannot write into
    // <folder>: <reason>" when the entry's or the icon's folder cannot take it, and before writing anything when the
    // program's path holds a control character.
    Outcome refresh() const;

    // The entry's text for the program `executable`: the installation's entry, its Exec quoted as the start-at-login
    // entry's is (AutostartEntry::quotedExecArgument), and the mark. Throws VaultError::io for a path with a control
    // character.
    static std::string text(const std::filesystem::path& executable);

  private:
    InstallLayout installation_;
    std::filesystem::path dataHome_;
};

}  // namespace drovane
