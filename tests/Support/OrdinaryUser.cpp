#include "Support/OrdinaryUser.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace drovane::test::OrdinaryUser {

namespace fs = std::filesystem;

bool isOther() { return ::geteuid() == 0; }

uid_t id() {
    if (!isOther()) return ::geteuid();
    // As tests/ordinary-user-id picks: the account with nothing of its own, which the password database knows (the
    // session bus and GLib look the user up); a user id no account has where there is none.
    static const uid_t person = [] {
        if (const struct passwd* nobody = ::getpwnam("nobody")) return nobody->pw_uid;
        uid_t candidate = 61000;
        while (::getpwuid(candidate) || ::getgrgid(candidate)) ++candidate;
        return candidate;
    }();
    return person;
}

std::vector<std::string> launcher() {
    if (!isOther()) return {};
    const std::string user = std::to_string(id());
    return {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"};
}

void give(const fs::path& folder, const fs::path& from) {
    if (!isOther()) return;
    const fs::path relative = folder.lexically_relative(from);
    if (relative.empty() || *relative.begin() == "..")
        throw std::invalid_argument(from.string() + " is not above " + folder.string());
    const auto hand = [](const fs::path& path) {
        if (::lchown(path.c_str(), id(), id()) != 0)
            throw std::system_error(errno, std::generic_category(), "lchown " + path.string());
    };
    hand(folder);
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) hand(entry->path());
    // `from` and the folders between it and `folder` let others pass, though not list them.
    if (folder == from) return;
    for (fs::path above = folder.parent_path();; above = above.parent_path()) {
        fs::permissions(above, fs::perms::others_exec, fs::perm_options::add);
        if (above == from) break;
    }
}

}  // namespace drovane::test::OrdinaryUser
