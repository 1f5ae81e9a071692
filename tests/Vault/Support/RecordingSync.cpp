/*
 * Records each call as a string and keeps its arguments where a test can read them.
 */
#include "RecordingSync.h"

#include <sstream>

namespace drovane::test {

void RecordingSync::vaultUnlocked(const std::shared_ptr<VaultStore>& store) {
    calls.push_back("unlocked");
    unlockedStore = store;
}

void RecordingSync::vaultLocked() { calls.push_back("locked"); }

void RecordingSync::requestSync(std::string_view reason, double delaySeconds) {
    std::ostringstream call;
    // The delay uses the stream's default format: 0.5 prints as "0.5" and 2 as "2".
    call << "request " << reason << " " << delaySeconds;
    calls.push_back(call.str());
}

void RecordingSync::updateSelection(const SyncSelection& selection) {
    calls.push_back("selection");
    currentSelection = selection;
}

void RecordingSync::check(const RemoteConfig& config, const std::optional<std::string>&,
                          std::function<void(Outcome<QString>)> done) {
    calls.push_back("check " + config.displayName());
    // The answer is delivered before check returns, unlike a real remote check.
    done(checkAnswer);
}

void RecordingSync::apply(const RemoteConfig& config, const std::optional<std::string>& secret, bool) {
    calls.push_back("apply " + config.displayName());
    // Throws before storing the secret, so a failed apply leaves appliedSecret from the previous
    // apply.
    if (applyFailure) throw *applyFailure;
    appliedSecret = secret;
}

}  // namespace drovane::test
