#pragma once
// The person the programs under test run as. People run Drovane, drovane-host and their browser as an ordinary user,
// and root hides faults (a process of root reads what the kernel keeps from a user's programs). So when the tests run
// as root, those programs run as a user id no account uses (the first free one from 61000, as scripts/test-as-user
// picks), with no supplementary groups; otherwise as the current user, and nothing changes.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace drovane::test::OrdinaryUser {

// Whether the programs run as another user than the test (the test runs as root).
bool isOther();
uid_t id();

// The words that start a program as that user in its place (setpriv); none when it is the current user.
std::vector<std::string> launcher();

// Hands `folder` and everything in it to that user, and lets it pass through the folders above up to and including
// `from` (which must be one of them, or `folder` itself). Does nothing when it is the current user.
void give(const std::filesystem::path& folder, const std::filesystem::path& from);

}  // namespace drovane::test::OrdinaryUser
