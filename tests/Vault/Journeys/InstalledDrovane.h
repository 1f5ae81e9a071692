#pragma once
// This build's programs installed as a person's copy is: `cmake --install` (stripped) into a folder of the person's
// own ~/.local, so the journeys run bin/drovane beside its bin/drovane-host and share/drovane, as the installed
// program runs, and from a place the program keeps quiet about (it warns when run from the temporary folder, where
// the journeys' homes lie).

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace drovane::test {

// Installs into `prefix` (made if missing) and returns prefix/bin/drovane; fails the test and returns an empty path
// when the install fails.
std::filesystem::path installDrovane(const std::filesystem::path& prefix);

// The install folder of the person whose home is `home`: ~/.local/opt/drovane.
inline std::filesystem::path installFolderIn(const std::filesystem::path& home) {
    return home / ".local" / "opt" / "drovane";
}
// installDrovane into installFolderIn(home).
inline std::filesystem::path installDrovaneIn(const std::filesystem::path& home) {
    return installDrovane(installFolderIn(home));
}

// The person's account: when the journey runs as root, the unprivileged account "nobody", so that the program meets
// the file modes an ordinary user meets (root reads and writes everything); otherwise the journey's own user.
uid_t personsUser();
// What starts a program as that user: setpriv with the user's ids when the journey runs as root, else nothing.
std::vector<std::string> asPerson();
// Gives `folder` and everything below it to the person, and lets others through the folders above it (the journey's
// temporary folder is its creator's alone). Nothing to do when the journey does not run as root.
void handOver(const std::filesystem::path& folder);

}  // namespace drovane::test
