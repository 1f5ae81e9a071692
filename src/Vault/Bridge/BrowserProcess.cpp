#include "Bridge/BrowserProcess.h"

#include <utility>

namespace drovane {

using BridgeAdmission::BrowserState;

BrowserProcess::BrowserProcess(std::shared_ptr<const ProcessHandle> process, FileNode executable, double now)
    : process_(std::move(process)), executable_(executable), standingSince_(now) {
    if (const auto activity = process_->activity()) switches_ = activity->switches;
}

BrowserState BrowserProcess::stateAt(double now, double heldSeconds) {
    // The file it runs now: another (it replaced itself), or none to be seen, and it is no browser of ours any more.
    const auto executable = process_->executable();
    if (!process_->isRunning() || !executable.value || !executable.value->file.isSameFile(executable_))
        return BrowserState::ended;
    const auto activity = process_->activity();
    if (!activity) return process_->isRunning() ? BrowserState::running : BrowserState::ended;
    if (activity->switches != switches_) {
        switches_ = activity->switches;
        standingSince_ = now;
    }
    if (activity->state == 'T') return BrowserState::stopped;
    // At a tracer's stop and not run since it was last seen to: held there, not stepped through.
    if (activity->state == 't' && now - standingSince_ >= heldSeconds) return BrowserState::stopped;
    return BrowserState::running;
}

}  // namespace drovane
