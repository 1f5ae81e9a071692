#include "Platform/InstallLayout.h"

#include <system_error>

#include "AppIdentity.h"

namespace drovane::InstallLayout {

namespace fs = std::filesystem;

fs::path runningExecutable() { return fs::read_symlink("/proc/self/exe"); }

fs::path hostExecutable() {
    const fs::path sibling = runningExecutable().parent_path() / std::string(AppIdentity::hostExecutableName);
    std::error_code error;
    fs::path resolved = fs::canonical(sibling, error);
    return error ? sibling : resolved;
}

std::optional<fs::path> resourcesDirectory() {
    const fs::path folder = runningExecutable().parent_path().parent_path() / "share" / "drovane";
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::nullopt;
    return folder;
}

}  // namespace drovane::InstallLayout
