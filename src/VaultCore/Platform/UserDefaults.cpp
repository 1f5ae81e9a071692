/*
 * Keeps one JSON object per file and caches it in stored_, along with a Stamp (device, inode,
 * size, modification time) taken just before each read. Every read goes through storedLocked under
 * mutex_, which re-reads only when the file's current stamp differs from stamp_. Every change
 * calls reloadLocked unconditionally, then writes the changed object through AtomicFile. It then
 * stamps the file again, so its own write is not mistaken for someone else's. Registered defaults
 * live only in registered_ and are consulted after the file's values.
 */
#include "Platform/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "AppIdentity.h"
#include "Model/JSONCoding.h"
#include "Store/AtomicFile.h"
#include "VaultError.h"

namespace drovane {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads a whole regular file. nullopt with errno set when it cannot be opened or read.
std::optional<std::string> readFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // A non-regular file reports EISDIR, so reloadLocked sees something other than ENOENT and
    // treats it as unreadable, not missing.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int saved = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(fd);
        errno = saved;
        return std::nullopt;
    }
    std::string contents;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is retried rather than failing the whole load.
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            errno = saved;
            return std::nullopt;
        }
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return contents;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    // A function-local static is built once, on the first call, and its construction is
    // thread-safe, so the path is fixed by the configuration folder at that moment.
    static UserDefaults instance(AppIdentity::configDirectory() / "defaults.json");
    return instance;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {}

void UserDefaults::registerDefaults(const json& values) {
    if (!values.is_object()) return;
    std::lock_guard lock(mutex_);
    // Later registrations overwrite earlier ones key by key; keys not in `values` keep their
    // registered value.
    for (const auto& [key, value] : values.items()) registered_[key] = value;
}

std::optional<json> UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const json& stored = storedLocked();
    std::string name(key);
    // A stored key wins even when its type doesn't suit a typed getter: a stored "5" over a
    // registered 5 makes integer() return 0.
    if (auto found = stored.find(name); found != stored.end()) return *found;
    if (auto found = registered_.find(name); found != registered_.end()) return *found;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool UserDefaults::boolean(std::string_view key) const {
    auto value = object(key);
    return value && value->is_boolean() && value->get<bool>();
}

int64_t UserDefaults::integer(std::string_view key) const {
    auto value = object(key);
    if (!value) return 0;
    // Unsigned values above INT64_MAX clamp: 18446744073709551615 becomes 9223372036854775807.
    if (value->is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(value->get<uint64_t>(), INT64_MAX));
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number_float()) {
        double number = value->get<double>();
        // Out-of-range or NaN doubles have no integer value; converting them would be undefined.
        if (!(number > -9.2e18 && number < 9.2e18)) return 0;
        // The cast truncates toward zero: 2.9 gives 2, -2.9 gives -2.
        return static_cast<int64_t>(number);
    }
    return 0;
}

double UserDefaults::number(std::string_view key) const {
    auto value = object(key);
    // An integer value converts to double; anything that is not a number gives 0.
    return value && value->is_number() ? value->get<double>() : 0.0;
}

json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    json merged = registered_;
    // Stored keys overwrite registered ones of the same name.
    for (const auto& [key, value] : storedLocked().items()) merged[key] = value;
    return merged;
}

void UserDefaults::set(std::string_view key, json value) {
    std::lock_guard lock(mutex_);
    // A JSON null is passed as no value, so set(key, null) does the same as remove(key).
    changeLocked(key, value.is_null() ? nullptr : &value);
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    changeLocked(key, nullptr);
}

UserDefaults::Stamp UserDefaults::stampOfFile() const {
    struct stat st {};
    // A file that cannot be stat'ed gives the default Stamp. A file that stays missing therefore
    // compares equal every time and is not re-read on each call.
    if (::stat(file_.c_str(), &st) != 0) return Stamp{};
    return Stamp{true, st.st_dev, st.st_ino, st.st_size,
                 static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

const json& UserDefaults::storedLocked() const {
    // With stamp_ still nullopt (no read yet) or a changed file, the cache is rebuilt before
    // answering.
    if (!stamp_ || *stamp_ != stampOfFile()) reloadLocked();
    return stored_;
}

UserDefaults::Load UserDefaults::reloadLocked() const {
    // Stamp before reading: a write that lands during the read shows as a changed stamp next time.
    stamp_ = stampOfFile();
    // Clearing first means every failed load leaves the cache empty.
    stored_ = json::object();
    std::optional<std::string> contents = readFile(file_);
    if (!contents) return errno == ENOENT ? Load::missing : Load::unreadable;
    json parsed;
    try {
        parsed = JSONCoding::parse<json>(asBytes(*contents));
    } catch (const JSONCoding::Error&) {
        return Load::corrupt;
    }
    if (!parsed.is_object()) return Load::corrupt;
    stored_ = std::move(parsed);
    return Load::ok;
}

void UserDefaults::changeLocked(std::string_view key, const json* value) {
    // The file is re-read even when the stamp is unchanged, so the change applies to what is on
    // disk right now.
    switch (reloadLocked()) {
        case Load::ok:
        case Load::missing:
            break;
        case Load::unreadable:
            // Throwing here stops the write, which would otherwise replace the unreadable file
            // with an object lacking its keys.
            throw VaultError::ioFromErrno("read " + file_.filename().string());
        case Load::corrupt: {
            fs::path aside = file_;
            aside += ".corrupt";
            if (::rename(file_.c_str(), aside.c_str()) != 0)
                throw VaultError::ioFromErrno("move aside " + file_.filename().string());
            break;
        }
    }
    // Works on a copy, so a failing dump or write leaves stored_ as it was just loaded.
    json changed = stored_;
    if (value)
        changed[std::string(key)] = *value;
    else
        changed.erase(std::string(key));

    fs::path folder = file_.parent_path();
    if (!folder.empty()) AppIdentity::ensureDirectory(folder);
    std::string text;
    try {
        // nlohmann's dump throws type_error for a string that is not valid UTF-8.
        text = changed.dump(2) + "\n";
    } catch (const json::type_error&) {
        throw std::invalid_argument("user defaults: the value of " + std::string(key) + " is not valid UTF-8");
    }
    AtomicFile::write(asBytes(text), file_);
    stored_ = std::move(changed);
    // Restamping after the write keeps the next read from reloading the file this call just wrote.
    stamp_ = stampOfFile();
}

}  // namespace drovane
