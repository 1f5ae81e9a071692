#pragma once
// The single-instance lock: an exclusive flock(2) on AppIdentity::instanceLockURL() that the running application
// takes first thing at start and holds until it ends. The kernel drops it when the process ends, however it ends,
// so whoever waits for the lock (a second launch, the updater's swap helper) learns that the holder is gone without
// trusting a process id that may be reused.
//
//     auto lock = InstanceLock::tryAcquire(AppIdentity::instanceLockURL());
//     if (!lock) { /* another instance runs */ }
//
// The descriptor is close-on-exec, so programs the application starts never inherit the lock. Move-only; releasing
// (destruction) closes the descriptor. Thread-safe: each object owns its descriptor.

#include <filesystem>
#include <optional>

#include "Platform/FileDescriptor.h"

namespace drovane {

class InstanceLock {
  public:
    // Takes the lock without waiting; nullopt when another open file (another process) holds it. The file is created
    // with mode 0600 when missing; its folder must exist. Throws VaultError::io "<step>: <system error>" when the
    // file cannot be opened or locked for another reason.
    static std::optional<InstanceLock> tryAcquire(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }

  private:
    InstanceLock(std::filesystem::path path, FileDescriptor descriptor);

    std::filesystem::path path_;
    FileDescriptor descriptor_;
};

}  // namespace drovane
