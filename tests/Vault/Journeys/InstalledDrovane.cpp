#include "InstalledDrovane.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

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

uid_t personsUser() {
    if (::geteuid() != 0) return ::geteuid();
    // An account with no login and nothing of its own, as the password database knows it (the session bus and GLib
    // look the user up); a user id no account has when there is none.
    static const uid_t user = [] {
        if (const struct passwd* nobody = ::getpwnam("nobody")) return nobody->pw_uid;
        uid_t free = 61000;
        while (::getpwuid(free)) ++free;
        return free;
    }();
    return user;
}

std::vector<std::string> asPerson() {
    if (::geteuid() != 0) return {};
    const std::string id = std::to_string(personsUser());
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

void handOver(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) return;
    const uid_t user = personsUser();
    auto give = [&](const fs::path& path) { EXPECT_EQ(::lchown(path.c_str(), user, user), 0) << path; };
    give(folder);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) give(entry.path());
    for (fs::path above = folder.parent_path(); above != above.parent_path(); above = above.parent_path())
        fs::permissions(above, fs::perms::others_exec, fs::perm_options::add);
}

}  // namespace drovane::test
