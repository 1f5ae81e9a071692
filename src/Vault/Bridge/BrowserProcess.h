#pragma once
// A browser process at the top of bridge peers' chains (the peer check's verdict), pinned with the file it ran when it
// was checked, and what it does now (BridgeAdmission::BrowserState), read when every place on the bridge is taken. A
// place serves a browser only while its process runs that file and gets to run at all:
// - ended: it has exited (a zombie has), or it runs another file now (it replaced itself: exec), or which file it runs
//   can no longer be read (it made itself unreadable, as no browser does);
// - stopped: stopped by a signal (job control), or kept at a tracer's stop without running for `heldSeconds`;
// - running otherwise, traced or not. A debugger's steps and strace's stops let it run in between, and the
//   scheduler's count of its switches tells that it did.
// Every fact is read through the pinned process, and counts only when it still runs after the read.
//
// The bridge's loop thread only: the record of when the process was last seen to run is kept here.

#include <cstdint>
#include <memory>

#include "Bridge/BridgeLimits.h"
#include "Bridge/ProcessHandle.h"

namespace drovane {

class BrowserProcess {
  public:
    // `process` ran `executable` when it was checked, at `now` (monotonic seconds, as the bridge's clock reads).
    BrowserProcess(std::shared_ptr<const ProcessHandle> process, FileNode executable, double now);

    const ProcessHandle& process() const { return *process_; }
    bool isRunning() const { return process_->isRunning(); }

    // What it does at `now`; not const, as each look notes whether it has run since the last.
    BridgeAdmission::BrowserState stateAt(double now, double heldSeconds);

  private:
    std::shared_ptr<const ProcessHandle> process_;
    FileNode executable_;
    // Its switch count as last read, and since when it has stood still at that count.
    uint64_t switches_ = 0;
    double standingSince_ = 0;
};

}  // namespace drovane
