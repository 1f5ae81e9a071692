#pragma once
// For a test whose own process plays the person's program (so that what it starts runs as the person too): under
// root, the test runs again, alone, in a new copy of its test program as the ordinary user (Support/OrdinaryUser.h),
// in a home folder that user owns, with HOME, TMPDIR and the XDG folders there; the rest of the environment (the
// display) stays, with `environment` added. Its outcome is this test's: its failures with its output, or its skip.
//
//     TEST_F(UpdateRelaunchTest, ...) {
//         if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
//         ...

#include <map>
#include <string>

namespace drovane::test {

void runThisTestAsOrdinaryUser(const std::map<std::string, std::string>& environment = {});

}  // namespace drovane::test
