#pragma once
// Crash-safe replacement of one file: a temporary file in the same folder, mode 0600, flushed to disk, renamed into
// place, and the folder flushed so the rename itself survives a crash.

#include <chrono>
#include <filesystem>
#include <functional>

#include "Bytes.h"

namespace drovane::AtomicFile {

// Replaces the file at `path` with exactly `data`. The target is either the old file or the complete new one.
// Throws VaultError::io ("rename failed: ..." for the rename, the failing call's text otherwise).
// No temporary file of the call is left behind on failure. Takes no lock; the last rename wins.
// With `flushingFolder` false the folder is not flushed after the rename: the file's data is on disk, so a crash
// leaves the old file or the complete new one, but the old one may come back. For files whose latest change may be
// lost but never spoiled.
void write(ByteView data, const std::filesystem::path& path, bool flushingFolder = true);

// Creates the file at `path` with exactly `data`, only when nothing is there: false (and nothing written) when an
// entry already exists, even one that appeared while the data was being written, so of several writers racing to
// create one file exactly one wins. The file appears complete or not at all. Throws VaultError::io like write().
bool create(ByteView data, const std::filesystem::path& path);

// Appends `data` to the file at `path` (created with mode 0600 when absent) and flushes it to disk, with the folder
// when the file is new, so that what was appended survives a crash as a replaced file does. Not atomic: a crash may
// leave the last append torn, which the reader must skip. Throws VaultError::io with the failing call's text.
void append(ByteView data, const std::filesystem::path& path);

// How old a temporary file of write() or create() must be before removeStaleTemporaries takes it for one that a
// crash left behind, unless the caller says otherwise. A writer holds an advisory lock (flock) on its temporary file
// from creating it until it is in place, so a file nobody holds locked has lost its writer on this machine; the age
// covers writers elsewhere (a file-syncing service delivering another machine's temporary file) and bootstraps.
// A temporary file's name marks the machine and user that made it.
inline constexpr std::chrono::minutes staleAge{10};

// Removes from `folder` (not below it) the temporary files of writes that never finished: those no writer holds
// locked and, unless this machine's user made them, older than `minimumAge`. Nothing else is touched; failures are
// ignored.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            std::chrono::seconds minimumAge = std::chrono::seconds(staleAge));

// A name beside `path` that removeStaleTemporaries takes for a temporary file: for a file a caller keeps aside only
// while one operation runs, which a crash must not leave behind for good.
std::filesystem::path temporaryPath(const std::filesystem::path& path);

// Called with the target's path before each write(), create() and append() of the thread that installed it, while the
// hook is in scope: how a test stops a thread between two of its writes, as a crash would. The program installs none.
using WriteHook = std::function<void(const std::filesystem::path& path)>;

class ScopedWriteHook {
  public:
    explicit ScopedWriteHook(WriteHook hook);
    ~ScopedWriteHook();
    ScopedWriteHook(const ScopedWriteHook&) = delete;
    ScopedWriteHook& operator=(const ScopedWriteHook&) = delete;

  private:
    WriteHook hook_;
    const WriteHook* previous_;
};

// Flushes a folder's entries to disk, so that a rename into it survives a crash. Throws VaultError::io.
void syncFolder(const std::filesystem::path& folder);

}  // namespace drovane::AtomicFile
