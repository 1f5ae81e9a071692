// Notes one upload, one pull and one merge in the vault folder given, then a second upload, and exits: run by the
// tests under strace to see how the notes reach the disk.
#include <cstdio>
#include <exception>

#include "Store/VaultStore.h"
#include "UUID.h"

int main(int argc, char** argv) {
    using namespace drovane;
    if (argc != 2) {
        std::fprintf(stderr, "usage: NoteProbe VAULT-FOLDER\n");
        return 2;
    }
    try {
        auto store = VaultStore::open(argv[1], UUID::random());
        const std::string path = "items/" + UUID::random().uuidString() + ".vitem";
        const std::string sha(40, 'a'), other(40, 'b');
        store->noteUpload(path, sha);
        store->notePull(path, other, "\"etag-1\"");
        store->noteMerge(path, sha, other);
        store->noteUpload(path, other);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
