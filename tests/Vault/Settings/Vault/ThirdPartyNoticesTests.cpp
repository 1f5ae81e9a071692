// The notices that come with the programs name every shared library the built programs load by name (the NEEDED
// entries of their dynamic section, as readelf shows them), so a library added to the build cannot go unnamed.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "Support/FileContents.h"
#include "Support/RunProgram.h"

namespace drovane {
namespace {

// The libraries `program` names in its dynamic section, without their version ("libsodium.so.23" is "libsodium").
std::set<std::string> neededLibraries(const std::string& program) {
    const test::ProgramResult dynamic = test::runProgram({"readelf", "--dynamic", "--wide", program});
    EXPECT_EQ(dynamic.exitStatus, 0) << dynamic.output;
    std::set<std::string> libraries;
    const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+?)\.so[^\]]*\])");
    for (std::sregex_iterator match(dynamic.output.begin(), dynamic.output.end(), needed), end; match != end; ++match)
        libraries.insert((*match)[1]);
    return libraries;
}

TEST(ThirdPartyNotices, NameEverySharedLibraryTheProgramsLoad) {
    const std::string notices = test::readText(DROVANE_NOTICES);
    for (const char* program : {DROVANE_PROGRAM, DROVANE_HOST_PROGRAM}) {
        SCOPED_TRACE(program);
        const std::set<std::string> libraries = neededLibraries(program);
        EXPECT_TRUE(libraries.contains("libc")) << "readelf showed no libraries";
        for (const std::string& library : libraries)
            EXPECT_NE(notices.find("`" + library + "`"), std::string::npos)
                << library << " is not named in the notices as `" << library << "`";
    }
}

}  // namespace
}  // namespace drovane
