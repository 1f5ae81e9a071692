#pragma once
// Whether Chromium, run as the person (Support/OrdinaryUser.h), has a sandbox here. It refuses to run without one.
// It makes its own from user namespaces where the kernel lets an ordinary user make them; where it does not (a
// container, a chroot, a hardened kernel) it uses Debian's setuid helper, chromium-sandbox, which the test set-up
// installs. Where neither can work, a browser test skips and says why.

#include <optional>
#include <string>

namespace drovane::test {

// Why Chromium has no sandbox here; nothing when it has one.
std::optional<std::string> whyChromiumHasNoSandbox();

}  // namespace drovane::test
