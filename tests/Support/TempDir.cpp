/*
 * Creates a unique folder with mkdtemp and deletes it, contents and all, on destruction.
 */
#include "Support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace drovane::test {

TempDir::TempDir(const std::filesystem::path& parent) {
    std::string pattern = (parent / "drovane-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Adding owner rights first lets remove_all enter a folder a test locked; the error codes keep
    // the destructor from throwing on file system errors.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace drovane::test
