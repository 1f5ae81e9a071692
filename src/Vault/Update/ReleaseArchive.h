#pragma once
// Unpacking a release archive (an install folder as tar, compressed with xz) from bytes already verified in memory,
// so what is unpacked is exactly what passed the checks. Only what an install folder holds comes out: regular files,
// folders and symbolic links that stay inside. Blocking; callable from any thread.

#include <filesystem>

#include "Bytes.h"

namespace drovane::ReleaseArchive {

// Unpacks `archive` into `destination`, a folder that must not exist yet (made with mode 0700; its parent must
// exist). Files keep their execute bits and lose any group or world write bit; folders are always 0755 or tighter
// for the group and others, and open to their owner.
//
// Refused, with UpdateError::installFailed("The update contains an unsafe entry: <name>."): an absolute name, a
// ".." component, a device, FIFO or socket, a hard link, a set-user-ID or set-group-ID bit, a symbolic link that is
// absolute or leads outside the folder (also through other links), an entry under a symbolic link or a file, and a
// name given twice. An archive that is not an xz-compressed tar, or is damaged, fails with
// UpdateError::installFailed("The update archive cannot be read: <why>"); a file that cannot be written with
// VaultError::io. On any failure `destination` is removed again.
void unpack(ByteView archive, const std::filesystem::path& destination);

}  // namespace drovane::ReleaseArchive
