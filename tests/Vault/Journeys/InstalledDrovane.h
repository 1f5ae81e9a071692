#pragma once
// This build's programs installed as a person's copy is: `cmake --install` (stripped) into a temporary prefix, so
// the journeys run bin/drovane beside its bin/drovane-host and share/drovane, as the installed program runs.

#include <filesystem>

namespace drovane::test {

// Installs into `prefix` (made if missing) and returns prefix/bin/drovane; fails the test and returns an empty path
// when the install fails.
std::filesystem::path installDrovane(const std::filesystem::path& prefix);

}  // namespace drovane::test
