#include "InstalledDrovane.h"

#include <gtest/gtest.h>

#include "Support/RunProgram.h"

namespace drovane::test {

std::filesystem::path installDrovane(const std::filesystem::path& prefix) {
    std::filesystem::create_directories(prefix);
    const ProgramResult install =
        runProgram({DROVANE_CMAKE, "--install", DROVANE_BINARY_DIR, "--prefix", prefix.string(), "--strip"});
    EXPECT_EQ(install.exitStatus, 0) << install.output;
    if (install.exitStatus != 0) return {};
    return prefix / "bin" / "drovane";
}

}  // namespace drovane::test
