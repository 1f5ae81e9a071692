#pragma once
// The folder Drovane is installed in, as `cmake --install` lays it out and as a release archive holds it:
//
//   bin/drovane                       the application
//   bin/drovane-host                  the native-messaging host
//   share/drovane/bundle.json         {"identifier": "com.qorvanti.drovane", "version": "1.2.0"}
//   share/drovane/extension/          the unpacked browser extension, when the build has one
//   share/applications/com.qorvanti.drovane.desktop          the desktop's menu entry (naming bin/drovane here),
//                                                             which a release archive leaves out
//   share/icons/hicolor/scalable/apps/com.qorvanti.drovane.svg   its icon
//   share/drovane/installed-files     what `cmake --install` laid out, for scripts/uninstall; a release archive
//                                     leaves it out
//
// The running program finds its parts from its own executable (/proc/self/exe), so a moved or copied installation
// finds its own. Pure path arithmetic and small reads, computed afresh on every call; nothing is created. Any thread.

#include <filesystem>
#include <optional>
#include <string>

namespace drovane {

class InstallLayout {
  public:
    // What share/drovane/bundle.json says.
    struct Bundle {
        std::string identifier;  // AppIdentity::bundleID for a build of ours
        std::string version;     // the text exactly as written (no normalising: "2.0" is not "2.0.0")
    };

    // The running program's parts, wherever it runs from (an install folder or a build tree).

    // The running program's executable, symbolic links resolved.
    static std::filesystem::path runningExecutable();
    // drovane-host beside the running executable, symbolic links resolved when it exists.
    static std::filesystem::path hostExecutable();
    // share/drovane of the installation the running executable belongs to (its folder's parent); nullopt when there
    // is no such folder, as for a program run from a build tree.
    static std::optional<std::filesystem::path> resourcesDirectory();

    // Whole install folders.

    explicit InstallLayout(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The install folder of the running program; nullopt when it runs from elsewhere (a build tree).
    static std::optional<InstallLayout> current();
    // The install folder `executable` lies in: its folder must be named "bin" and the folder above it must hold
    // share/drovane/bundle.json. Symbolic links in `executable` are resolved first.
    static std::optional<InstallLayout> containing(const std::filesystem::path& executable);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path applicationExecutable() const { return folder_ / "bin" / "drovane"; }
    std::filesystem::path resourcesFolder() const { return folder_ / "share" / "drovane"; }
    std::filesystem::path bundleFile() const { return resourcesFolder() / "bundle.json"; }
    // The desktop's menu entry; its Exec line names this folder's bin/drovane, so it belongs to the folder's place.
    std::filesystem::path menuEntryFile() const;
    // The menu entry's icon (scalable, in the hicolor theme).
    std::filesystem::path iconFile() const;

    // bundle.json read afresh; nullopt when it is missing, unreadable, not a JSON object, or either member is missing
    // or not text.
    std::optional<Bundle> bundle() const;

    // Whether the folder is one of its own: it holds nothing but an installation (top level only "bin" and "share",
    // bin/ only our two programs, share/ only "drovane" and our own menu entry and icon at their places), as
    // ~/.local/opt/drovane or /opt/drovane do and a shared prefix such as /usr/local or a build folder does not.
    bool holdsOnlyItself() const;
    // Whether the updater may replace the whole folder in place: it holds only itself, so swapping it cannot take
    // anything else with it; and this user may write both the folder and the folder that holds it (a read-only mount
    // or an immutable folder counts as not writable).
    bool isReplaceable() const;

  private:
    std::filesystem::path folder_;
};

}  // namespace drovane
