// drovane-exchange STAGED FOLDER: puts the folder STAGED in the place of FOLDER in one step, for scripts/install.
// When something is at FOLDER, the two are exchanged (renameat2 with RENAME_EXCHANGE): FOLDER's path then holds the
// staged folder and STAGED's path what was there, and at no moment is FOLDER's path without one of the two whole,
// whenever the caller is stopped. When nothing is there, STAGED is renamed to FOLDER (RENAME_NOREPLACE, so that
// nothing made there meanwhile is replaced). Both must lie on one file system; neither path's last part is followed
// through a symbolic link. Not installed.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: drovane-exchange STAGED FOLDER\n");
        return 2;
    }
    struct stat there {};
    const bool occupied = ::lstat(argv[2], &there) == 0;
    if (!occupied && errno != ENOENT) {
        std::fprintf(stderr, "drovane-exchange: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], occupied ? RENAME_EXCHANGE : RENAME_NOREPLACE) != 0) {
        std::fprintf(stderr, "drovane-exchange: cannot put %s in the place of %s: %s\n", argv[1], argv[2],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
