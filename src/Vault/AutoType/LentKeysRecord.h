#pragma once
// Where the spare keys this program has lent (SpareKeys) are written down for a later run: a file of this process's
// own in the user's runtime folder ($XDG_RUNTIME_DIR/com.qorvanti.drovane), named after the X display, replaced whole
// at every change and held locked (flock) for as long as the process runs. The kernel drops the lock when the process
// ends, however it ends (a quit, SIGTERM, a crash, an update's relaunch), so a later run of the same user on the same
// display takes a file that nobody holds locked for one an ended run left, without trusting a process id that may
// since name another process, and a run that goes on keeps its file to itself.
// The runtime folder is the user's alone (mode 0700, in memory, emptied at logout): no other user's program can put a
// record there that would make this program empty a key. Where there is none, or it is open to others, nothing is
// written down and only this process gives its keys back.
// Not thread-safe: SpareKeys guards its one record.

#include <X11/X.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/FileDescriptor.h"

namespace drovane {

class LentKeysRecord {
  public:
    struct Key {
        std::array<KeySym, 2> symbols{};  // what was put on the key
        std::set<uint64_t> holders;       // the windows that may not have read a key typed on it yet
        bool operator==(const Key&) const = default;
    };
    using Keys = std::map<uint8_t, Key>;  // by keycode

    // The records that runs which have ended left for the display, each still held locked, so that no other run
    // takes them over meanwhile. remove() deletes them once the taker has written down what they held as its own;
    // dropped without remove(), they stay for a later run.
    class Ended {
      public:
        Keys keys;
        bool empty() const { return files_.empty(); }
        void remove();

      private:
        friend class LentKeysRecord;
        struct File {
            std::filesystem::path path;
            FileDescriptor lock;
        };
        std::vector<File> files_;
    };

    // The record of this process for the display that Xlib names `display` (for example ":0.0"), in `folder`; an
    // empty folder records nothing.
    explicit LentKeysRecord(std::string_view display, std::filesystem::path folder = defaultFolder());

    // $XDG_RUNTIME_DIR/com.qorvanti.drovane when the runtime folder is an absolute path to a folder of this user's
    // that no one else may enter; empty otherwise.
    static std::filesystem::path defaultFolder();
    // The part of a display's name that tells its X server: ":0.0", "unix:0" and ":0" are the same server; the screen
    // does not count.
    static std::string displayKey(std::string_view display);

    bool isKept() const { return !folder_.empty(); }

    // Writes `keys` down as what this process has lent, in place of what it said before; an empty list removes the
    // file. False when nothing is kept or the file cannot be written (the earlier record then stands).
    bool write(const Keys& keys);
    // Takes the records of the runs on this display that have ended (their files nobody holds locked), with what
    // they lent merged. Unreadable lines are skipped.
    Ended takeEnded();

    // The text of a record and back (a line per key: "key <code> <symbol> <symbol> <window>..."); `parse` skips lines
    // it cannot read.
    static std::string format(const Keys& keys);
    static Keys parse(std::string_view text);

  private:
    bool makeFolder();

    std::filesystem::path folder_;
    std::string prefix_;  // of the file names of this display's records
    std::string name_;    // this process's file, once written
    FileDescriptor held_;
};

}  // namespace drovane
