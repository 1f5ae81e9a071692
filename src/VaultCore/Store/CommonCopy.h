#pragma once
// The rules of the common copy: what each copy of an item names as made on, which earlier copy two diverging copies
// are merged against, and what the notes of a sync keep. Pure functions over Git blob identifiers (40 lower-case
// hexadecimal digits) and version vectors; the vault store reads the records, keeps the copies and writes the files.
//
// What a copy records. An item file's sealed records (ItemFile) hold two things:
// - what it has seen (VersionVector): every copy in its history, however many, counted by the writers that made them.
//   A copy has seen another exactly when its vector covers the other's. This is what proves descent; every copy this
//   program makes carries one.
// - the earlier copies it was made on (ItemFile::madeFrom), at most ItemFile::madeFromCap, each once, and only copies
//   that went through the remote (taken from it, sent there, or merged and noted before sending): copies made and
//   replaced here between two syncs are nobody else's. These name the copies worth keeping as common copies, and
//   prove descent for files an older program wrote, which carry no vector.
//   - A save or a deletion names the copy it replaced (when it went through the remote), then what that copy named.
//   - A merge names the remote copy it answers, then what the remote copy named, and only then the local copy (when
//     it went through the remote) and what the local copy named, so that copies the remote never took are the first
//     to fall off.
//
// What a computer keeps. Its sync state records, for each remote path, the copy it last took from or published there;
// the notes of a sync under way (SyncNotes) name what it sent, took and merged since; and sync.base keeps, for each
// item, the copies its file names and the one the sync state records (SyncBases): the candidates for a common copy,
// kept whether this computer saved, merged or only pulled them.
//
// Which copy stands in. `local` (this computer's file) and `remote` (the copy now at the item's remote path) merge
// against the newest kept copy both were made on: one each side has seen by its vector, or names in its record. Both
// then really held it, whatever became of the remote in between: put back from a backup, its branch reset, kept in
// step by a file-syncing service, or replaced by another. Nothing is assumed of the copies a remote path held: a copy
// this computer last saw there is common only when the remote's copy has seen it or names it. Copies an older program
// wrote (or whose vector does not open) carry no vector and name copies only so far back; where they name none both
// were made on, none is known, and the two meet as whole copies.
//
// What notes a sync keeps. A noted copy matters only while the item's file is that copy or names it: the file is what
// a later save names, sends, or merges, so nothing else can be a common copy of it. Every sync starts by dropping the
// other notes (a sync that was killed never got to), so notes never pile up.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Model/VersionVector.h"

namespace drovane::CommonCopy {

// The record of a save or deletion over a copy that named `replacedNamed`: `replaced` first when it went through the
// remote (nullopt otherwise), newest first, each once, at most ItemFile::madeFromCap.
std::vector<std::string> namedBySave(const std::optional<std::string>& replaced,
                                     const std::vector<std::string>& replacedNamed);

// The record of a merge of `local` (named only when it went through the remote, else nullopt) with `remote`, whose
// records are `localNamed` and `remoteNamed`: `remote`, `remoteNamed`, `local`, `localNamed`, each once, at most
// ItemFile::madeFromCap.
std::vector<std::string> namedByMerge(const std::string& remote, const std::vector<std::string>& remoteNamed,
                                      const std::optional<std::string>& local,
                                      const std::vector<std::string>& localNamed);

// What one copy's records say: the copies it names and what it has seen (nullopt: it carries no vector).
struct Records {
    std::vector<std::string> named;
    std::optional<VersionVector> seen;
};

// What this computer knows the item's remote path held: the copy its sync state records there, and the copies a sync
// under way noted taking from it or merging against.
struct HeldAtPath {
    std::optional<std::string> recorded;
    std::vector<std::string> taken;
};

// A kept copy: its version and what it has seen.
struct Kept {
    uint64_t version = 0;
    std::optional<VersionVector> seen;
};
// The kept copy `sha`; nullopt when no such copy is kept (or it does not read).
using KeptCopy = std::function<std::optional<Kept>(const std::string& sha)>;

// The identifier of the copy `local` and `remote` merge against, by the rules above, among the copies the records
// name, `held` and `keptOfItem` (every copy kept of the item); nullopt when none both were made on is kept. Of common
// copies neither of which has seen the other, the one of higher version, then the one `local` names first.
std::optional<std::string> choose(const Records& local, const Records& remote, const HeldAtPath& held,
                                  const std::vector<std::string>& keptOfItem, const KeptCopy& kept);

// Whether a sync keeps its note of copy `noted` of an item whose file is `file` (nullopt: none) and names `fileNamed`.
bool keepsNote(const std::string& noted, const std::optional<std::string>& file,
               const std::vector<std::string>& fileNamed);

}  // namespace drovane::CommonCopy
