#pragma once
// The bridge's peer check with more "browsers": programs of the test's choosing, which need not be installed or owned
// by root. A process passes for one when it runs the very file at one of those paths. Every other step is the
// program's own. Exists in test programs only; the application has no way to widen its list.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Bridge/BridgePeerCheck.h"

namespace drovane::test {

class TestPeerCheck : public BridgePeerCheck {
  public:
    TestPeerCheck(const std::filesystem::path& hostPath, std::vector<std::string> browserStandIns)
        : BridgePeerCheck(hostPath), browserStandIns_(std::move(browserStandIns)) {}
    TestPeerCheck(const std::filesystem::path& hostPath, std::string browserStandIn)
        : TestPeerCheck(hostPath, std::vector<std::string>{std::move(browserStandIn)}) {}

  protected:
    std::optional<std::string> browserRunning(const ProcessHandle::Executable& executable) const override {
        for (const std::string& standIn : browserStandIns_) {
            const auto file = FileNode::of(standIn);
            if (file && executable.file.isSameFile(*file)) return standIn;
        }
        return BridgePeerCheck::browserRunning(executable);
    }

  private:
    std::vector<std::string> browserStandIns_;
};

// Serves the peers either check accepts: the real host beside raw peers of the test's own, say.
class EitherPeerCheck : public BridgePeerCheck {
  public:
    EitherPeerCheck(std::shared_ptr<const BridgePeerCheck> first, std::shared_ptr<const BridgePeerCheck> second)
        : BridgePeerCheck(first->hostPath()), first_(std::move(first)), second_(std::move(second)) {}

    Verdict check(int socketFD) const override {
        Verdict verdict = first_->check(socketFD);
        return verdict.accepted ? verdict : second_->check(socketFD);
    }

  private:
    std::shared_ptr<const BridgePeerCheck> first_, second_;
};

}  // namespace drovane::test
