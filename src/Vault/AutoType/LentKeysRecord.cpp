/*
 * Keeps a per-process file of lent keys in a private runtime folder and finds the files of runs
 * that have ended. write() replaces the file whole by writing a locked temporary and renaming it
 * over the process's fixed random name, then keeps that descriptor open so the lock lasts as long
 * as the process. takeEnded() scans the folder for this display's prefix, skips this process's own
 * names, and claims every file it can lock without blocking. It merges what those files hold and
 * returns them still locked, so Ended::remove() can delete them only after the caller has recorded
 * the keys as its own.
 */
#include "AutoType/LentKeysRecord.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>

#include "AppIdentity.h"
#include "Bytes.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

// The first line of every record; parse returns nothing for text that does not begin with exactly
// this.
constexpr std::string_view header = "drovane lent keys 1\n";
constexpr std::string_view temporarySuffix = ".new";
// A record holds a line per spare key; anything larger is not one of ours.
constexpr off_t largestRecord = 64 * 1024;
// How old a temporary file nobody holds locked must be before it counts as one a crash left behind: its writer
// creates it and locks it a moment later.
constexpr auto abandonedAge = std::chrono::minutes(1);

// A folder of this user's that no one else may enter, not a link.
bool isPrivateFolder(const fs::path& folder) {
    // lstat does not follow a link, so a link to a folder fails S_ISDIR; the mode must give group
    // and others no access at all.
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 077) == 0;
}

std::string randomName() {
    // Eight random bytes give a 16-digit hex name, so names from different processes are very
    // unlikely to collide.
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    static const char digits[] = "0123456789abcdef";
    std::string name;
    for (unsigned char byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 15];
    }
    return name;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

template <typename Number>
bool readNumber(std::string_view& line, Number& number) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // from_chars reads no sign or space, so leading spaces are skipped first; "12x" fails because
    // the number must end at a space or the line's end.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end == line.data()) return false;
    line.remove_prefix(size_t(end - line.data()));
    return line.empty() || line.front() == ' ';
}

// Whether `fd` is still the regular file of this user at `path`: a file another run took over and removed, or
// replaced, is not.
bool isStillAt(int fd, const fs::path& path) {
    struct stat held {};
    struct stat named {};
    // Checked after taking the lock: a run that took the file over and deleted it leaves nlink 0,
    // and a file replaced at the path has another inode, so neither is taken.
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(held.st_mode) &&
           held.st_uid == ::geteuid() && held.st_nlink > 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino && held.st_size <= largestRecord;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // Reading stops, keeping what it has, once another block would pass largestRecord; an
        // error other than EINTR also ends it.
        if (count <= 0 || text.size() + size_t(count) > size_t(largestRecord)) break;
        text.append(buffer, size_t(count));
    }
    sodium_memzero(buffer, sizeof buffer);
    return text;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        text.remove_prefix(size_t(count));
    }
    return true;
}

bool isOlderThan(const fs::path& path, std::chrono::seconds age) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    // A file that cannot be examined counts as not old, so it is left in place.
    return std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(status.st_mtime) > age;
}

}  // namespace

void LentKeysRecord::Ended::remove() {
    // Files are unlinked while their locks are held; clearing files_ closes the descriptors and
    // only then releases the locks.
    for (File& file : files_) ::unlink(file.path.c_str());  // still locked, so no run goes on reading it
    files_.clear();
    keys.clear();
}

LentKeysRecord::LentKeysRecord(std::string_view display, fs::path folder)
    : folder_(std::move(folder)), prefix_("lent-keys-" + displayKey(display) + ".") {}

fs::path LentKeysRecord::defaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or non-private runtime folder gives an empty path, which turns recording off.
    if (!runtime || runtime[0] != '/' || !isPrivateFolder(runtime)) return {};
    return fs::path(runtime) / std::string(AppIdentity::bundleID);
}

std::string LentKeysRecord::displayKey(std::string_view display) {
    // The last colon splits host from number. "unix:0.0" gives host "unix", which becomes empty,
    // and number "0", so the key is ":0". "host/unix:1" loses everything up to the slash and
    // becomes ":1".
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return "default";
    std::string_view host = display.substr(0, colon), number = display.substr(colon + 1);
    if (const size_t slash = host.find('/'); slash != std::string_view::npos) host.remove_prefix(slash + 1);
    if (host == "unix") host = {};
    if (const size_t dot = number.find('.'); dot != std::string_view::npos) number = number.substr(0, dot);
    std::string key = std::string(host) + ":" + std::string(number);
    for (char& c : key) {
        // A slash or NUL cannot appear in a file name, so both become '_'.
        if (c == '/' || c == '\0') c = '_';
    }
    return key;
}

bool LentKeysRecord::makeFolder() {
    if (folder_.empty()) return false;
    // An existing folder is accepted only if it passes the same private check.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolder(folder_);
}

std::string LentKeysRecord::format(const Keys& keys) {
    std::string text(header);
    for (const auto& [code, key] : keys) {
        text +=
            "key " + std::to_string(code) + " " + std::to_string(key.symbols[0]) + " " + std::to_string(key.symbols[1]);
        for (uint64_t holder : key.holders) text += " " + std::to_string(holder);
        text += "\n";
    }
    return text;
}

LentKeysRecord::Keys LentKeysRecord::parse(std::string_view text) {
    Keys keys;
    if (text.substr(0, header.size()) != header) return keys;
    text.remove_prefix(header.size());
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.substr(0, 4) != "key ") continue;
        // Three characters are removed, not four, so the line keeps a leading space that
        // readNumber skips.
        line.remove_prefix(3);
        unsigned code = 0;
        Key key;
        // Keycodes are accepted only from 8 to 255. For example "key 200 65 66 7 9" gives keycode
        // 200, symbols 65 and 66, and holders {7, 9}.
        if (!readNumber(line, code) || code < 8 || code > 255 || !readNumber(line, key.symbols[0]) ||
            !readNumber(line, key.symbols[1]))
            continue;
        bool readable = true;
        while (readable && !line.empty()) {
            uint64_t holder = 0;
            // A zero or unreadable holder drops the whole line, not just that holder.
            readable = readNumber(line, holder) && holder != 0;
            if (readable) key.holders.insert(holder);
        }
        if (readable) keys[uint8_t(code)] = std::move(key);
    }
    return keys;
}

bool LentKeysRecord::write(const Keys& keys) {
    if (keys.empty()) {
        // An empty list deletes the file while it is still locked and then releases the lock.
        // Without a record folder isKept is false, so the call still reports failure.
        if (held_.isOpen()) ::unlink((folder_ / name_).c_str());
        held_.reset();
        return isKept();
    }
    if (!makeFolder()) return false;
    // The name is chosen once and reused, so each later write replaces the same file.
    if (name_.empty()) name_ = prefix_ + randomName();
    std::string text = format(keys);
    // The new file is locked before it takes the name, so that the name always leads to a file this process holds.
    const fs::path temporary = folder_ / (name_ + std::string(temporarySuffix));
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    const bool written = file.isOpen() && ::flock(file.get(), LOCK_EX) == 0 && writeAll(file.get(), text) &&
                         ::rename(temporary.c_str(), (folder_ / name_).c_str()) == 0;
    wipe(text);
    if (!written) {
        if (file.isOpen()) ::unlink(temporary.c_str());
        return false;
    }
    // The rename replaced the old file under the same name. Replacing held_ closes the old
    // descriptor and releases its lock.
    held_ = std::move(file);  // the earlier file, gone from the folder, is let go
    return true;
}

LentKeysRecord::Ended LentKeysRecord::takeEnded() {
    Ended ended;
    if (folder_.empty()) return ended;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        // This process's own file and its temporary are skipped; they are locked by this process,
        // and flock on a second descriptor would otherwise block.
        if (name.rfind(prefix_, 0) != 0 || name == name_ || name == name_ + std::string(temporarySuffix)) continue;
        FileDescriptor file(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // Locked: its run goes on, or another run is taking it over.
        if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || !isStillAt(file.get(), entry.path()))
            continue;
        if (endsWith(name, temporarySuffix)) {
            // A replacement its writer never finished.
            if (isOlderThan(entry.path(), abandonedAge)) ::unlink(entry.path().c_str());
            continue;
        }
        std::string text = readAll(file.get());
        for (auto& [code, key] : parse(text)) {
            const auto [merged, added] = ended.keys.try_emplace(code, key);
            // When several records lend the same keycode, the first record's symbols are kept and
            // the holders of all of them are combined.
            if (!added) merged->second.holders.insert(key.holders.begin(), key.holders.end());
        }
        wipe(text);
        // The descriptor moves into Ended, so the lock is kept until remove() runs or the Ended is
        // dropped.
        ended.files_.push_back({entry.path(), std::move(file)});
    }
    return ended;
}

}  // namespace drovane
