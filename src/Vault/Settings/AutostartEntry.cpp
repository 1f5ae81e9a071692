#include "Settings/AutostartEntry.h"

#include <fstream>
#include <sstream>

#include "AppIdentity.h"
#include "Bytes.h"
#include "Platform/InstallLayout.h"
#include "Store/AtomicFile.h"
#include "VaultError.h"

namespace fs = std::filesystem;

namespace drovane {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Whether the [Desktop Entry] group of `text` switches the entry off.
bool switchesItselfOff(std::istream& text) {
    bool inMainGroup = false;
    std::string line;
    while (std::getline(text, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
    }
    return false;
}

}  // namespace

AutostartEntry::AutostartEntry(fs::path folder, fs::path executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {}

AutostartEntry AutostartEntry::forThisProgram() {
    return AutostartEntry(AppIdentity::userConfigHome() / "autostart", InstallLayout::runningExecutable());
}

fs::path AutostartEntry::path() const { return folder_ / (std::string(AppIdentity::bundleID) + ".desktop"); }

bool AutostartEntry::isOn() const {
    std::error_code error;
    if (!fs::is_regular_file(path(), error)) return false;
    std::ifstream file(path());
    if (!file) return false;
    return !switchesItselfOff(file);
}

void AutostartEntry::setOn(bool on) const {
    if (on) {
        const std::string entry = text(executable_);
        AppIdentity::ensureDirectory(folder_);
        AtomicFile::write(asBytes(entry), path());
        return;
    }
    std::error_code error;
    fs::remove(path(), error);
    if (error) throw VaultError::io("cannot remove " + path().string() + ": " + error.message());
}

std::string AutostartEntry::quotedExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value of a key is itself read with string escapes (\\ for a backslash), before the Exec rules apply.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string AutostartEntry::text(const fs::path& executable) {
    const std::string path = executable.string();
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f)
            throw VaultError::io("cannot start " + std::string(AppIdentity::name) +
                                 " at login from a path with a control character");
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << AppIdentity::name << "\n"
          << "Comment=Start " << AppIdentity::name << " at login\n"
          << "Exec=" << quotedExecArgument(path) << "\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    return entry.str();
}

}  // namespace drovane
