#pragma once
// For the sync simulations: the two copies each merge of a sync was made from, and whether one of them had only taken
// the other's work. Every save there writes a password value of its own, so a copy that holds every password value
// of the other (current or earlier) was made on the other's last save: merging the two merges nothing that was
// changed side by side, and its "conflict" tag is a false one.

#include <map>
#include <set>
#include <string>

#include "Bytes.h"
#include "Crypto/VaultKeys.h"
#include "Store/VaultStore.h"
#include "Support/InterceptingStore.h"

namespace drovane::test {

// The "password" values an item file holds, current and earlier; none for a file without details.
std::set<std::string> passwordValues(ByteView file, const VaultKeys& keys);
// Every value an item file holds, current and earlier: its title, user name and addresses, every detail field's
// value and every value of its history. None for a file that does not open.
std::set<std::string> itemValues(ByteView file, const VaultKeys& keys);

// What one sync saw of each item it fetched: the local file just before the fetch and the remote copy fetched. Feed
// it every call of the sync, before (with the computer's vault) and after.
class MergeSides {
  public:
    void before(VaultStore& vault, const InterceptedCall& call);
    void after(const InterceptedCall& call);

    // Whether `put`, the upload of a merged file, merged two copies one of which holds every password value of the
    // other. False when the sync did not fetch the item, when either copy is a tombstone, and when the merged file is
    // the local one already (made by an earlier sync that stopped before sending it, whose two sides this one did not
    // see).
    bool mergedTakenWork(const InterceptedCall& put, const VaultKeys& keys) const;

    // Whether `put`, the upload of an item file, carries the tag `tag` while the remote copy this sync fetched from
    // its path does not, nor the local copy it was made from unless that is the upload itself (a merge an earlier,
    // stopped sync made and never sent). False when the sync did not fetch the item.
    bool tagsAnew(const InterceptedCall& put, const std::string& tag, const VaultKeys& keys) const;

  private:
    std::map<std::string, Bytes> local_, remote_;
};

}  // namespace drovane::test
