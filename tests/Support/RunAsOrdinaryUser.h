#pragma once
// For a test whose own process plays the person's program (so that what it starts runs as the person too): under
// root, the test runs again, alone, in a new copy of its test program as the ordinary user (Support/OrdinaryUser.h),
// in a home folder that user owns, with HOME, TMPDIR and the XDG folders there; the rest of the environment (the
// display) stays, with `environment` added. Its outcome is this test's: its failures with its output, or its skip.
// The renderings it saves are kept apart (DROVANE_TEST_RENDERINGS) and then moved to the build's renderings folder.
// A build or sources below a folder closed to that user (root's home) are reached as tests/open-to-ordinary-user says.
//
//     TEST_F(UpdateRelaunchTest, ...) {
//         if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
//         ...

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace drovane::test {

void runThisTestAsOrdinaryUser(const std::map<std::string, std::string>& environment = {});

// For a test that installs this build: the build folder is its builder's, and `cmake --install` writes its list of
// what it installed there, so the ordinary user cannot install it. Under root, this installs it in a folder the
// user may read and runs this test as the user (as above), where installThisBuild copies that instead.
void runThisTestAsOrdinaryUserWithThisBuild();
// This build at `prefix`, as `cmake --install` (stripped) lays it out.
testing::AssertionResult installThisBuild(const std::filesystem::path& prefix);

}  // namespace drovane::test
