#pragma once
// The folders the program makes in the person's own folders to hold the entries it writes there (the menu entry and
// its icon, the start-at-login entry, the browsers' native-messaging manifests), kept in a record, so that taking the
// entries away takes those folders too once they are empty, and never a folder another program made: a browser's
// manifest folder may be the browser's own, or hold other programs' manifests.
//
// The record is a text file, one line a folder made:
//
//   folder <device>:<inode>:<birth> <absolute path>
//
// the three numbers as `stat --format=%d:%i:%W` prints them for the folder (birth 0 where the file system keeps
// none). A folder counts as made by the program only while it is that very folder: one removed and made again at the
// same path, by another program, does not. scripts/uninstall goes by the same rule with the person's record. Lines of
// folders no longer there go when the record is next written.
//
// Thread-safe; synchronous file work on the caller's thread.

#include <filesystem>
#include <optional>
#include <string>

namespace drovane {

class EntryFolders {
  public:
    explicit EntryFolders(std::filesystem::path record);
    // The record in the support folder of the data home `dataHome` (<dataHome>/Drovane/entry-folders).
    static EntryFolders inDataHome(const std::filesystem::path& dataHome);
    // The person's record: inDataHome(AppIdentity::userDataHome()).
    static EntryFolders ofThisUser();

    const std::filesystem::path& record() const { return record_; }

    // Makes `folder` and the missing folders above it as AppIdentity::ensureDirectory does, throwing as it does, and
    // records those it made. A record that cannot be written is no error: those folders then stay when their
    // entries go.
    void ensure(const std::filesystem::path& folder) const;

    // Removes `folder`, then up to `levelsAbove` folders above it, one after the other while each is empty and
    // recorded as made by the program; stops at the first that is not. Never fails.
    void removeIfMadeAndEmpty(const std::filesystem::path& folder, int levelsAbove) const noexcept;

    // Whether the record names the folder now at `folder` (a symbolic link never counts).
    bool made(const std::filesystem::path& folder) const;

    // "<device>:<inode>:<birth>" of the folder at `folder`; nullopt when nothing or something else is there (a
    // symbolic link is not followed).
    static std::optional<std::string> identity(const std::filesystem::path& folder);

  private:
    std::filesystem::path record_;
};

}  // namespace drovane
