#pragma once
// A SessionSync for tests: records what the session tells it, in order, and keeps the selection it is handed.
//
//     "unlocked"            vaultUnlocked(store)
//     "locked"              vaultLocked()
//     "request <reason> <delay>"
//     "selection"           updateSelection(...)
//
// Single-threaded.

#include <memory>
#include <string>
#include <vector>

#include "Session/SessionSync.h"

namespace drovane::test {

class RecordingSync : public SessionSync {
  public:
    std::vector<std::string> calls;
    SyncSelection currentSelection;
    std::shared_ptr<VaultStore> unlockedStore;  // the store of the last vaultUnlocked

    void vaultUnlocked(const std::shared_ptr<VaultStore>& store) override;
    void vaultLocked() override;
    void requestSync(std::string_view reason, double delaySeconds) override;
    SyncSelection selection() const override { return currentSelection; }
    void updateSelection(const SyncSelection& selection) override;
};

}  // namespace drovane::test
