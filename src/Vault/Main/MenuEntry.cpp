/*
 * Gives each of the ten menu entries its raw value, title, icon and colour from one static table,
 * and converts between entries and item kinds. The table in facts() and the list in allCases()
 * both follow the enum's declaration order, because rawValue(), title() and defaultLook() index
 * the table directly with value_. fromRawValue searches allCases() in order. fromType and itemType
 * are mirror switches over the six kind entries, and target() uses itemType() for every entry that
 * is not one of the four vault views.
 */
#include "Main/MenuEntry.h"

namespace drovane {

namespace {

// One table row. rawValue is a std::string so rawValue() can hand out a reference into the static
// table; the other three are literals, turned into a QString on each call.
struct EntryFacts {
    std::string rawValue;
    const char* title;
    const char* icon;
    const char* color;
};

// In declaration order.
const std::array<EntryFacts, 10>& facts() {
    // Built once, on first use. Row i belongs to enum value i: value_ 6 (dbCredential) reads the
    // row whose title is "Database".
    static const std::array<EntryFacts, 10> table = {{
        {"home", "Overview", "drovane.overview", "grey"},
        {"all", "All items", "drovane.allItems", "blue"},
        {"favorites", "Favorites", "drovane.favorites", "orange"},
        {"recent", "Recent", "drovane.recent", "green"},
        {"login", "Login", "drovane.login", "blue"},
        {"apiKey", "API Key", "drovane.apiKey", "orange"},
        {"dbCredential", "Database", "drovane.database", "green"},
        {"webhook", "Webhook", "drovane.webhook", "purple"},
        {"secureNote", "Secure Note", "drovane.note", "grey"},
        {"sshKey", "SSH Key", "drovane.sshKey", "teal"},
    }};
    return table;
}

}  // namespace

const std::array<MenuEntry, 10>& MenuEntry::allCases() {
    static const std::array<MenuEntry, 10> entries = {home,   all,          favorites, recent,     login,
                                                      apiKey, dbCredential, webhook,   secureNote, sshKey};
    return entries;
}

// This is an exact comparison over the ten entries. "login" gives login, but "Login" or "login "
// gives nullopt.
std::optional<MenuEntry> MenuEntry::fromRawValue(std::string_view text) {
    for (MenuEntry entry : allCases())
        if (entry.rawValue() == text) return entry;
    return std::nullopt;
}

// The category kind has no menu entry. The return after the switch is reached only for a value
// that no case names.
std::optional<MenuEntry> MenuEntry::fromType(ItemType type) {
    switch (type) {
        case ItemType::login:
            return login;
        case ItemType::apiKey:
            return apiKey;
        case ItemType::dbCredential:
            return dbCredential;
        case ItemType::webhook:
            return webhook;
        case ItemType::secureNote:
            return secureNote;
        case ItemType::sshKey:
            return sshKey;
        case ItemType::category:
            return std::nullopt;
    }
    return std::nullopt;
}

// The reference points into the static table, so it stays valid for the rest of the run.
const std::string& MenuEntry::rawValue() const { return facts()[value_].rawValue; }

QString MenuEntry::title() const { return QString::fromUtf8(facts()[value_].title); }

MenuLook MenuEntry::defaultLook() const {
    const EntryFacts& entry = facts()[value_];
    return {QString::fromUtf8(entry.icon), QString::fromUtf8(entry.color)};
}

std::optional<ItemType> MenuEntry::itemType() const {
    switch (value_) {
        case login:
            return ItemType::login;
        case apiKey:
            return ItemType::apiKey;
        case dbCredential:
            return ItemType::dbCredential;
        case webhook:
            return ItemType::webhook;
        case secureNote:
            return ItemType::secureNote;
        case sshKey:
            return ItemType::sshKey;
        case home:
        case all:
        case favorites:
        case recent:
            return std::nullopt;
    }
    return std::nullopt;
}

// The default branch covers exactly the six kind entries, and itemType() returns a value for each
// of them, so the dereference holds.
SidebarSelection MenuEntry::target() const {
    switch (value_) {
        case home:
            return SidebarSelection::home();
        case all:
            return SidebarSelection::all();
        case favorites:
            return SidebarSelection::favorites();
        case recent:
            return SidebarSelection::recent();
        default:
            return SidebarSelection::type(*itemType());
    }
}

}  // namespace drovane
