#pragma once
// Start at login: the desktop's autostart entry for the program, <folder>/com.qorvanti.drovane.desktop, where the
// folder is $XDG_CONFIG_HOME/autostart (~/.config/autostart) for the user's session. The session starts every entry
// of that folder at login unless the entry says Hidden=true or X-GNOME-Autostart-enabled=false (which the desktop's
// own start-up settings write to switch an entry off).
//
// The entry's Exec line names the program's executable quoted as the desktop-entry format asks, so a path with
// blanks, quotes, dollars, backslashes or percent signs starts that very file and nothing else. Synchronous file work
// on the caller's thread.

#include <filesystem>
#include <string>

#include "Shell/EntryFolders.h"

namespace drovane {

class AutostartEntry {
  public:
    // The entry in `folder` that starts `executable` (an absolute path); the folder, when the entry makes it, is
    // recorded in `madeFolders`.
    AutostartEntry(std::filesystem::path folder, std::filesystem::path executable, EntryFolders madeFolders);
    // The user's entry for the running program: userConfigHome()/autostart and InstallLayout::runningExecutable(),
    // with EntryFolders::ofThisUser().
    static AutostartEntry forThisProgram();

    std::filesystem::path path() const;
    const std::filesystem::path& executable() const { return executable_; }

    // Whether the session starts the program at login: the entry is a readable file that does not switch itself off.
    bool isOn() const;
    // On: writes the entry (creating the folder, replacing any entry there atomically). Off: removes the entry, and
    // the folder when the entry made it and it is empty; a missing entry is no error. Throws VaultError::io when the
    // folder or the file cannot be written or removed, and before writing anything when the executable's path holds a
    // control character (no entry could name it).
    void setOn(bool on) const;

    // Start at login follows the copy of the program started last, as its menu entry and the browsers' manifests do:
    // when the entry is a file (not a link) that holds exactly what a copy of the program writes (text()) for another
    // executable, it is written for this one, and true returned. An entry the person or the desktop changed or
    // switched off stays as it is (false). Throws VaultError::io when the entry cannot be written.
    bool takeOver() const;

    // The entry's text for `executable`. Throws VaultError::io for a path with a control character.
    static std::string text(const std::filesystem::path& executable);
    // `argument` as one argument of an Exec line: in double quotes, with `"`, `` ` ``, `$` and `\` escaped by a
    // backslash, `%` doubled, and then every backslash doubled again for the entry's string escapes.
    static std::string quotedExecArgument(const std::string& argument);

  private:
    std::filesystem::path folder_;
    std::filesystem::path executable_;
    EntryFolders madeFolders_;
};

}  // namespace drovane
