#pragma once
// Unpacking a release archive (an install folder as tar, compressed with xz) from bytes already verified in memory,
// so what is unpacked is exactly what passed the checks. Only what an install folder holds comes out: regular files,
// folders and symbolic links that stay inside. Blocking; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "Bytes.h"

namespace drovane::ReleaseArchive {

// What one release may unpack to: far more than an install folder holds, far less than a disk.
inline constexpr uint64_t maxUnpackedBytes = uint64_t(1) << 30;  // 1 GiB, the sum of the files' sizes
inline constexpr size_t maxEntries = 10'000;  // entries, and the folders their names need beyond those
inline constexpr size_t maxDepth = 32;         // components of one name

// Unpacks `archive` into `destination`, a folder that must not exist yet (made with mode 0700; its parent must
// exist). Files keep their execute bits and lose any group or world write bit; folders are always 0755 or tighter
// for the group and others, and open to their owner.
//
// Refused, with UpdateError::installFailed("The update contains an unsafe entry: <name>."): an absolute name, a
// name of PATH_MAX bytes or more, of more than maxDepth components or with a component longer than NAME_MAX, a
// ".." component, a device, FIFO or socket, a hard link, a set-user-ID or set-group-ID bit, a symbolic link that is
// absolute or leads outside the folder (also through other links), an entry under a symbolic link or a file, and a
// name given twice (the message shows at most the first 200 bytes of a name). An archive whose files add up to more
// than maxUnpackedBytes, or with more than maxEntries entries and folders, fails with UpdateError::installFailed("The
// update is too large: it unpacks to more than 1 GiB." or "... more than 10,000 entries."). Everything that can be
// refused from the headers is, from all of them, before anything is written. An archive that is not an
// xz-compressed tar, or is damaged, fails with UpdateError::installFailed("The update archive cannot be read:
// <why>"); a file that cannot be written with VaultError::io. On any failure `destination` is removed again
// (FolderRemoval, whatever its depth).
void unpack(ByteView archive, const std::filesystem::path& destination);

}  // namespace drovane::ReleaseArchive
