#pragma once
// The codec of one item file ("items/<UUID>.vitem"):
//   the 41-byte ItemFileHeader
//   L1 (unsigned 32-bit, big-endian), the overview box: the overview's JSON sealed under the overview subkey
//   L2 (unsigned 32-bit, big-endian; 0 when there are no details), the details box: the details' JSON sealed under
//   the item subkey
// Both boxes take the file's own 41 header bytes as associated data, so a header cannot be changed or moved in
// front of another item's boxes. A file may go on with the record of the earlier copies it was made from:
//   L3 (unsigned 32-bit, big-endian), the record's box: the byte 1 followed by the 20-byte Git blob identifiers of
//   those copies, newest first, sealed under the item subkey with every byte of the file before L3 as associated
//   data, so that it belongs to this very file and only a holder of the vault key can write it.
// and may go on with what the copy has seen:
//   L4 (unsigned 32-bit, big-endian), the version vector's box (VersionVector::encoded) sealed under the item subkey
//   with every byte of the file before L4 as associated data. A file with one always has the record before it (naming
//   no copy, when there is none to name).
// Readers that know no record ignore everything after the details box, and readers that know no vector everything
// after the record, so a file with either reads as the same item everywhere. All functions are pure and thread-safe; no
// partial result is returned on any failure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Crypto/GuardedScratch.h"
#include "Crypto/VaultKeys.h"
#include "Model/ItemDetails.h"
#include "Model/ItemFileHeader.h"
#include "Model/ItemOverview.h"
#include "Model/VersionVector.h"

namespace drovane::ItemFile {

inline const std::string fileExtension = "vitem";

// The most earlier copies a record names: the newest ones are kept.
inline constexpr size_t madeFromCap = 10;

// The file's bytes. The header takes the overview's id and updatedAt; `deleted` and the absence of details
// (`details` null) are independent. Throws VaultError::cryptoFailure for a subkey that is not 32 bytes, and
// VaultError::corruptItemData for an overview or details that cannot be written (a time out of range, text that is
// not UTF-8, a box too long for its 32-bit length).
// The plain JSON of the details is wiped once it is sealed. `madeFrom` names the earlier copies (Git blob identifiers,
// newest first; the first madeFromCap are written), `seen` what the copy has seen; with neither the file is what it
// was before records existed. An identifier that is not 40 hexadecimal digits is VaultError::corruptItemData.
Bytes encode(const ItemOverview& overview, const ItemDetails* details, uint64_t version, bool deleted,
             const VaultKeys& keys, const std::vector<std::string>& madeFrom = {}, const VersionVector* seen = nullptr);

// The clear-text header; throws VaultError::corruptItemData for fewer than 41 bytes or a wrong magic.
ItemFileHeader decodeHeader(ByteView data);

struct DecodedOverview {
    ItemFileHeader header;
    ItemOverview overview;
};

// Opens the overview box only (the file may end right after it). Throws VaultError::corruptItemData for a bad
// header, a box running past the end, JSON that is no overview, or an overview whose id is not the header's;
// the errors of AEAD::open pass through (authenticationFailed, cryptoFailure).
DecodedOverview decodeOverview(ByteView data, const VaultKeys& keys);
// The same, opening the box in `scratch` (reused across the files of a listing) instead of new guarded memory.
DecodedOverview decodeOverview(ByteView data, const VaultKeys& keys, GuardedScratch& scratch);

// Opens the details box. Throws as decodeOverview, and VaultError::corruptItemData when the file has no details
// (a tombstone).
ItemDetails decodeDetails(ByteView data, const VaultKeys& keys);
// Whether decodeDetails can open the file's details box, learnt without reading what it holds: the box is opened in
// `scratch` and wiped at once. Throws as decodeDetails does for a box that does not open or is not there; returns
// for one that opens. For telling every item that cannot be opened at the cost of one box each.
void checkDetails(ByteView data, const VaultKeys& keys, GuardedScratch& scratch);

// The earlier copies the file's record names (40 lower-case hexadecimal digits each, newest first, at most
// madeFromCap). Empty when the file has no record, or one that does not open with `keys` for this file or is not of
// a form this reader knows: such a file counts as made from nothing known. Throws VaultError::corruptItemData only
// for a header or a box before the record that cannot be read.
std::vector<std::string> decodeMadeFrom(ByteView data, const VaultKeys& keys);

// Both records of a file: the earlier copies it names (as decodeMadeFrom) and its version vector, nullopt when it has
// none, or one that does not open with `keys` for this file or is not of a form this reader knows.
struct CopyRecord {
    std::vector<std::string> madeFrom;
    std::optional<VersionVector> seen;
};
CopyRecord decodeRecord(ByteView data, const VaultKeys& keys);

}  // namespace drovane::ItemFile
