#pragma once
// The bridge's peer check with one more "browser": a program of the test's choosing, which need not be installed
// or owned by root. Exists in test programs only; the application has no way to widen its list.

#include <filesystem>
#include <memory>
#include <string>

#include "Bridge/BridgePeerCheck.h"

namespace drovane::test {

class TestPeerCheck : public BridgePeerCheck {
  public:
    TestPeerCheck(const std::filesystem::path& hostPath, std::string browserStandIn)
        : BridgePeerCheck(hostPath), browserStandIn_(std::move(browserStandIn)) {}

  protected:
    bool isBrowser(const std::string& executable) const override {
        return executable == browserStandIn_ || BridgePeerCheck::isBrowser(executable);
    }

  private:
    std::string browserStandIn_;
};

// Serves the peers either check accepts: the real host beside raw peers of the test's own, say.
class EitherPeerCheck : public BridgePeerCheck {
  public:
    EitherPeerCheck(std::shared_ptr<const BridgePeerCheck> first, std::shared_ptr<const BridgePeerCheck> second)
        : BridgePeerCheck(first->hostPath()), first_(std::move(first)), second_(std::move(second)) {}

    bool accepts(int socketFD) const override { return first_->accepts(socketFD) || second_->accepts(socketFD); }

  private:
    std::shared_ptr<const BridgePeerCheck> first_, second_;
};

}  // namespace drovane::test
