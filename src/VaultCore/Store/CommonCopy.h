#pragma once
// The rules of the common copy: what each copy of an item names as made on, which earlier copy two diverging copies
// are merged against, and what the notes of a sync that gave up keep. Pure functions over Git blob identifiers (40
// lower-case hexadecimal digits); the vault store reads the records, keeps the copies and writes the files.
//
// What a copy names. An item file's sealed record (ItemFile::madeFrom) lists earlier copies it was made on, at most
// ItemFile::madeFromCap, each once. Only copies that went through the remote are named (one this computer took from
// the remote, sent there, or merged and noted before sending): copies made and replaced here between two syncs are
// nobody else's.
// - A save or a deletion names the copy it replaced (when it went through the remote), then what that copy named.
// - A merge names the remote copy it answers, then what the remote copy named, and only then the local copy (when it
//   went through the remote) and what the local copy named. The remote's chain comes first so that copies the remote
//   never took (a merge whose publish was refused, an upload that lost its compare-and-swap) are the first to fall
//   off, and every record keeps the last copies the remote really held.
//
// What a computer keeps. Its sync state records, for each remote path, the copy it last took from or published there;
// the notes of a sync under way (SyncNotes) name what it sent, took and merged since; and sync.base keeps the copies
// either names, as a save that replaced them or a merge that answered them kept them (SyncBases).
//
// Why a remote path's copies form one chain. Every write to an item's remote path is a compare-and-swap over the copy
// the writer fetched or last recorded there, and the writer sends a copy made on that one: a copy that names it, a
// merge with it, or its own copy when the remote has not changed since it last held the remote's copy. So every copy
// the path ever held is an ancestor of the copy it holds now, however many writes ago.
//
// Which copy stands in. `local` (this computer's file) and `remote` (the copy now at the item's remote path) merge
// against the first of:
// 1. the newest kept copy (by version) that both records name. Both were made on it: each record is sealed by a
//    holder of the vault key who had that copy.
// 2. the newest kept copy this computer knows the path held (the one the sync state records: the last one it took
//    from the remote or published there; one a sync still under way noted taking or merging against) that the local
//    record names. The local copy was made on it, and the remote copy came after it in the path's chain, so it
//    descends from it however many copies later: the copy was held by both. Where neither copy names anything (older
//    programs wrote both), the copy the sync state records stands in as it always did.
// Otherwise none is known, and the two meet as whole copies.
//
// What a sync that gave up keeps. Until a sync succeeds, its notes of uploads, pulls and merges stay, and the kept
// copies they name with them. A noted copy matters only while the item's file is that copy or names it: the file is
// what a later save names, sends, or merges, so nothing else can be a common copy of it. The notes of a sync that gave
// up keep those copies only, and kept copies go with the notes that named them: however many rounds are refused, an
// item keeps no more copies than its file names, besides the one the sync state records.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// What this computer knows the item's remote path held: the copy its sync state records there, and the copies a sync
// under way noted taking from it or merging against.
struct HeldAtPath {
    std::optional<std::string> recorded;
    std::vector<std::string> taken;
};

// The version of the kept copy `sha`; nullopt when no such copy is kept (or it does not read).
using KeptVersion = std::function<std::optional<uint64_t>(const std::string& sha)>;

// The identifier of the copy `local` and `remote` (whose records are `localNamed` and `remoteNamed`) merge against,
// by the rules above; nullopt when none is known. Of kept copies of equal version, the one `localNamed` names first.
std::optional<std::string> choose(const std::vector<std::string>& localNamed,
                                  const std::vector<std::string>& remoteNamed, const HeldAtPath& held,
                                  const KeptVersion& keptVersion);

// Whether a sync that gave up keeps its note of copy `noted` of an item whose file is `file` (nullopt: none) and names
// `fileNamed`.
bool keepsNote(const std::string& noted, const std::optional<std::string>& file,
               const std::vector<std::string>& fileNamed);

}  // namespace drovane::CommonCopy
