#pragma once
// The bench's generated items as a KeePass database (KDBX 3.1), to time keepassxc-cli on the same entries: AES-256
// over uncompressed XML with an AES key transformation of a single round, so that opening it costs no key
// derivation, as the bench's own vault is opened with its vault key.
//
// Each item becomes an entry of the root group: title, user name, first address, the primary secret as the
// password, every other detail field under its own name, the tags, and one history entry per earlier value.

#include <filesystem>
#include <string_view>
#include <vector>

#include "BenchVault.h"

namespace drovane::bench::KeePassFile {

// Writes the database; throws std::runtime_error when the file cannot be written or encryption fails.
void write(const std::filesystem::path& path, const std::vector<GeneratedItem>& items, std::string_view password);

}  // namespace drovane::bench::KeePassFile
