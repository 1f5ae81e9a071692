/*
 * Keeps an index of the installed desktop entries found under the given folders and answers
 * lookups by window class or by id. Both lookups take the mutex and then call refreshIfChanged(),
 * which compares each folder's last-modified time with the times recorded at the last read. On any
 * difference it rereads every folder recursively and parses only the [Desktop Entry] group of each
 * *.desktop file. Non-Application and Hidden entries are dropped, and the first folder to hold an
 * id wins. refreshIfChanged() takes no lock itself; it relies on its callers holding mutex_.
 */
#include "Platform/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>
#include <map>
#include <set>

namespace drovane {
namespace {

// A string value with the escapes desktop entries allow.
QString unescaped(const QString& value) {
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept as it is; "a\sb" becomes "a b", and any other
        // escaped character is taken literally, so "\\" gives "\".
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            result += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            result += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else
            result += next;
    }
    return result;
}

// The keys of the [Desktop Entry] group.
std::map<QString, QString> desktopEntryGroup(const QString& path) {
    std::map<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header, such as a "[Desktop Action …]" group, ends the group, and a
            // later "[Desktop Entry]" starts it again.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // An `equals` of 0 or less skips lines without '=' and lines with an empty key.
        if (!inGroup || line.startsWith(QLatin1Char('#')) || equals <= 0) continue;
        // emplace keeps the first value when a key repeats.
        keys.emplace(line.left(equals).trimmed(), unescaped(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

// Name[ll_CC], Name[ll], then Name, for the user's language.
QString localizedName(const std::map<QString, QString>& keys) {
    const QString locale = QLocale::system().name();  // "de_DE"
    // For the locale "de_DE" this tries Name[de_DE], then Name[de]; a localized value that is
    // present but empty falls through to the next.
    for (const QString& variant : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
        auto found = keys.find(QStringLiteral("Name[%1]").arg(variant));
        if (found != keys.end() && !found->second.isEmpty()) return found->second;
    }
    auto plain = keys.find(QStringLiteral("Name"));
    return plain != keys.end() ? plain->second : QString();
}

QString value(const std::map<QString, QString>& keys, const char* key) {
    auto found = keys.find(QLatin1String(key));
    return found != keys.end() ? found->second : QString();
}

int64_t changeStamp(const std::string& folder) {
    const QFileInfo info(QString::fromStdString(folder));
    // A missing folder stamps -1, so a folder that appears or vanishes counts as a change.
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    // An empty stem never matches, even an empty class.
    return !a.empty() && QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

DesktopEntries::DesktopEntries(std::vector<std::string> folders) : folders_(std::move(folders)) {}

std::vector<std::string> DesktopEntries::standardFolders() {
    std::vector<std::string> folders;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        folders.push_back(folder.toStdString());
    return folders;
}

void DesktopEntries::refreshIfChanged() {
    std::vector<int64_t> stamps;
    for (const std::string& folder : folders_) stamps.push_back(changeStamp(folder));
    // The check that stamps_ is not empty forces the first read; with no folders at all, every
    // call rereads and finds nothing.
    if (stamps == stamps_ && !stamps_.empty()) return;
    stamps_ = stamps;
    entries_.clear();
    std::set<std::string> seen;
    for (const std::string& folderPath : folders_) {
        const QDir folder(QString::fromStdString(folderPath));
        std::vector<DesktopEntry> found;
        QDirIterator files(folder.path(), {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // For example, "kde4/kate.desktop" below the folder becomes "kde4-kate.desktop".
            const std::string id =
                folder.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-')).toStdString();
            // An id is claimed before its keys are checked, so a Hidden or non-Application entry
            // in an earlier folder still hides the same id in later ones.
            if (!seen.insert(id).second) continue;  // hidden by an earlier folder, whatever this one says
            const auto keys = desktopEntryGroup(path);
            if (value(keys, "Type") != QLatin1String("Application") || value(keys, "Hidden") == QLatin1String("true"))
                continue;
            found.push_back({id, localizedName(keys).toStdString(), value(keys, "Icon").toStdString(),
                             value(keys, "StartupWMClass").toStdString()});
        }
        // Sorting each folder by id gives the order "by folder, then by id", which does not depend
        // on the iterator's order.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        entries_.insert(entries_.end(), found.begin(), found.end());
    }
}

std::optional<DesktopEntry> DesktopEntries::find(const std::string& instance, const std::string& windowClass) {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    // The first pass checks StartupWMClass across all entries, exactly and with case, before any
    // file-name match is tried.
    for (const DesktopEntry& entry : entries_) {
        if (!entry.startupWMClass.empty() && (entry.startupWMClass == windowClass || entry.startupWMClass == instance))
            return entry;
    }
    for (const DesktopEntry& entry : entries_) {
        // This strips the eight-character suffix: "firefox.desktop" gives "firefox", which matches
        // a class of "Firefox".
        const std::string stem = entry.id.substr(0, entry.id.size() - std::string(".desktop").size());
        if (equalIgnoringCase(stem, windowClass) || equalIgnoringCase(stem, instance)) return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::entry(const std::string& id) {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    for (const DesktopEntry& entry : entries_) {
        if (entry.id == id) return entry;
    }
    return std::nullopt;
}

}  // namespace drovane
