#pragma once
// The installed applications' desktop entries (*.desktop under the XDG "applications" folders), for naming the
// application a window belongs to. Thread-safe; the index is read on first use and again when a folder changes.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace drovane {

struct DesktopEntry {
    std::string id;    // the desktop-file id: the path below the folder with '/' as '-' ("kde4-kate.desktop")
    std::string name;  // Name, in the user's language where the entry has it
    std::string iconName;
    std::string startupWMClass;
};

class DesktopEntries {
  public:
    // The folders in order of precedence: an id found in an earlier folder hides the same id in later ones.
    explicit DesktopEntries(std::vector<std::string> folders);
    // $XDG_DATA_HOME/applications, then the applications folder of each of $XDG_DATA_DIRS.
    static std::vector<std::string> standardFolders();

    // The entry of a window with WM_CLASS (`instance`, `windowClass`): the first whose StartupWMClass equals the
    // class or the instance, else the first whose file name (without ".desktop") equals one of them ignoring case;
    // none when no entry matches. Entries that are Hidden or not of Type Application never match.
    std::optional<DesktopEntry> find(const std::string& instance, const std::string& windowClass);
    // The entry with this desktop-file id ("firefox-esr.desktop"); none when no folder has it (or it is Hidden or
    // not an application).
    std::optional<DesktopEntry> entry(const std::string& id);

  private:
    void refreshIfChanged();
    std::vector<std::string> folders_;
    std::mutex mutex_;
    std::vector<DesktopEntry> entries_;  // by folder precedence, then by id
    std::vector<int64_t> stamps_;        // the folders' change times when the index was read
};

}  // namespace drovane
