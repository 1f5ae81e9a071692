#pragma once
// The user's preferences: one JSON object in a file (for the standard store
// $XDG_CONFIG_HOME/com.qorvanti.drovane/defaults.json), mode 0600, replaced atomically on every change.
//
// Reads answer from the file's values, then from the registered defaults (kept in memory only, never written).
// The file is re-read whenever it changed on disk since the last read, so a change made by another process shows.
// Every change re-reads the file first and writes the whole object back, so it keeps the other keys as they are on
// disk. A file that is not a JSON object, or nests deeper than JSONCoding::maxNestingDepth, reads as empty; the first
// change moves it aside to "<file>.corrupt" rather than overwrite it.
//
// Thread-safe: every member may be called from any thread. Changes from two processes at the same moment are not
// merged; the last write wins.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace drovane {

class UserDefaults {
  public:
    // The store at AppIdentity::configDirectory()/defaults.json, its path fixed on first use. The folder is
    // created (mode 0700) on the first change.
    static UserDefaults& standard();

    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Adds the members of `values` (a JSON object; anything else is ignored) to the registered defaults,
    // replacing earlier registrations of the same keys.
    void registerDefaults(const nlohmann::json& values);

    // The stored value, else the registered one, else nullopt.
    std::optional<nlohmann::json> object(std::string_view key) const;
    // object(key) when it is a string, else nullopt.
    std::optional<std::string> string(std::string_view key) const;
    // object(key) when it is a boolean, else false.
    bool boolean(std::string_view key) const;
    // object(key) when it is an integer (a number with a fraction is truncated), else 0.
    int64_t integer(std::string_view key) const;
    // object(key) when it is a number, else 0.
    double number(std::string_view key) const;
    // The stored values over the registered ones, as one object.
    nlohmann::json dictionaryRepresentation() const;

    // Stores `value` under `key` and writes the file; a null value removes the key.
    // Throws VaultError::io when the folder or the file cannot be written (or the file exists but cannot be read,
    // which would otherwise lose its other keys); the stored values are then unchanged. Throws
    // std::invalid_argument for a string that is not valid UTF-8.
    void set(std::string_view key, nlohmann::json value);
    // Removes the stored value (the registered one, if any, answers again). Throws like set().
    void remove(std::string_view key);

  private:
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modified = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    enum class Load { ok, missing, unreadable, corrupt };

    const nlohmann::json& storedLocked() const;
    Load reloadLocked() const;
    void changeLocked(std::string_view key, const nlohmann::json* value);
    Stamp stampOfFile() const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    nlohmann::json registered_ = nlohmann::json::object();
    mutable nlohmann::json stored_ = nlohmann::json::object();
    mutable std::optional<Stamp> stamp_;  // of the file as last read; nullopt before the first read
};

}  // namespace drovane
