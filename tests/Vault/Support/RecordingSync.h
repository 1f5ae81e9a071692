#pragma once
// A SessionSync for tests: records what the session tells it, in order, and keeps the selection it is handed.
//
//     "unlocked"            vaultUnlocked(store)
//     "locked"              vaultLocked()
//     "request <reason> <delay>"
//     "selection"           updateSelection(...)
//     "check <name>"        check(config, ...), answered at once with checkAnswer (<name>: config.displayName())
//     "apply <name>"        apply(config, ...), which throws applyFailure when one is set
//
// Single-threaded.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Session/SessionSync.h"

namespace drovane::test {

class RecordingSync : public SessionSync {
  public:
    std::vector<std::string> calls;
    SyncSelection currentSelection;
    std::shared_ptr<VaultStore> unlockedStore;  // the store of the last vaultUnlocked
    Outcome<QString> checkAnswer = Outcome<QString>::success(QStringLiteral("Checked."));
    std::optional<std::runtime_error> applyFailure;
    std::optional<std::string> appliedSecret;  // the secret of the last apply

    void vaultUnlocked(const std::shared_ptr<VaultStore>& store) override;
    void vaultLocked() override;
    void requestSync(std::string_view reason, double delaySeconds) override;
    SyncSelection selection() const override { return currentSelection; }
    void updateSelection(const SyncSelection& selection) override;
    void check(const RemoteConfig& config, const std::optional<std::string>& typedSecret,
               std::function<void(Outcome<QString>)> done) override;
    void apply(const RemoteConfig& config, const std::optional<std::string>& secret, bool resetState) override;
};

}  // namespace drovane::test
