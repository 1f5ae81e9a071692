#include "Auth/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/FileDescriptor.h"

namespace drovane::ImageFile {

namespace {

// What a file's status says of reading it; `read` when it may be read.
Outcome judged(const struct stat& status, size_t mostBytes) {
    if (!S_ISREG(status.st_mode)) return Outcome::notAFile;
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > mostBytes) return Outcome::tooLarge;
    return Outcome::read;
}

Contents with(Outcome outcome) {
    Contents contents;
    contents.outcome = outcome;
    return contents;
}

}  // namespace

Contents read(const std::filesystem::path& path, size_t mostBytes, std::stop_token cancel) {
    // Looked at before it is opened, so that a device is never opened at all.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return with(Outcome::unopened);
    if (const Outcome before = judged(status, mostBytes); before != Outcome::read) return with(before);
    // Opened without waiting: a pipe put in the file's place meanwhile does not hold the open either.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0) return with(Outcome::unopened);
    if (const Outcome opened = judged(status, mostBytes); opened != Outcome::read) return with(opened);

    Contents contents;
    // Room for a piece past the bound, which only a file that grew since, or one that reports no size and never ends
    // (as some of /proc's do), reaches: it is too large. Every read asks for a whole piece, as such files want.
    contents.bytes = PageBlock::map(mostBytes + pieceBytes);
    if (contents.bytes.empty()) return with(Outcome::unopened);
    while (contents.size <= mostBytes) {
        if (cancel.stop_requested()) return with(Outcome::cancelled);
        const ssize_t got = ::read(file.get(), contents.bytes.data() + contents.size, pieceBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return with(Outcome::unopened);
        if (got == 0) break;
        contents.size += static_cast<size_t>(got);
        contents.bytes.use(contents.size);
    }
    if (contents.size > mostBytes) return with(Outcome::tooLarge);
    contents.outcome = Outcome::read;
    return contents;
}

}  // namespace drovane::ImageFile
