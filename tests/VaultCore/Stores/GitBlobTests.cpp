/*
 * Checks GitBlob::sha against the identifiers git gives blobs: first fixed expected values for
 * tiny inputs, then the output of `git hash-object` for random files of many sizes.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Sync/GitBlob.h"

using namespace drovane;

namespace {

// Runs `git hash-object` on the file and strips the trailing line break, so the result compares
// equal to a bare identifier string.
std::string gitHashObject(const std::filesystem::path& file) {
    auto result = test::runProgram({"git", "hash-object", file.string()});
    EXPECT_EQ(result.exitStatus, 0);
    std::string out = result.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

TEST(GitBlob, KnownIdentifiers) {
    EXPECT_EQ(GitBlob::sha({}), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
    EXPECT_EQ(GitBlob::sha(asBytes("abc")), "f2ba8f84ab5c1bce84a7b441cb1959cfc7093b7f");
    // Ten bytes: the header's length is "10" with no padding.
    EXPECT_EQ(GitBlob::sha(asBytes("0123456789")), "ad471007bd7f5983d273b9584e5629230150fd54");
}

TEST(GitBlob, EqualsGitHashObjectOnRandomFiles) {
    test::TempDir dir;
    // Sizes straddle 10 and 100, where the decimal length in git's blob header gains a digit.
    const size_t sizes[] = {0, 1, 9, 10, 11, 99, 100, 4095, 4096, 65537, 1000003};
    for (size_t size : sizes) {
        Bytes data(size);
        randombytes_buf(data.data(), data.size());
        const auto file = dir / ("blob-" + std::to_string(size));
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        EXPECT_EQ(GitBlob::sha(data), gitHashObject(file)) << size << " bytes";
    }
}
