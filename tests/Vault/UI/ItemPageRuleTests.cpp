// The item page's pure rules: which rows the fields card shows, how a code and its ring read, what Rotate may
// replace, what a where-used tile says and opens, and the page's dates.

#include <gtest/gtest.h>

#include <fstream>

#include "Model/ItemOverview.h"
#include "Platform/DesktopEntries.h"
#include "Support/TempDir.h"
#include "UI/ItemDetail/CodeDisplay.h"
#include "UI/ItemDetail/FieldRows.h"
#include "UI/ItemDetail/HistoryCard.h"
#include "UI/ItemDetail/ItemDates.h"
#include "UI/ItemDetail/Rotation.h"
#include "UI/ItemDetail/WhereUsed.h"

using namespace drovane;
using namespace drovane::ItemDetailRules;

namespace {

// RFC 6238's SHA-1 key ("12345678901234567890") in Base32.
const std::string rfcSeed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// Builds an overview whose id is random and whose title is always "Item", so the field rows a case
// gets depend only on the type, the optional user name and the details passed beside it.
ItemOverview overviewOf(ItemType type, std::optional<std::string> username = std::nullopt) {
    return ItemOverview(UUID::random(), type, "Item", std::move(username), {}, {}, {}, std::nullopt, false, 0, 0);
}

// "label" for field rows, "#code" for the code row, "*" after a secret.
std::vector<std::string> shape(const std::vector<FieldRow>& rows) {
    // One string per row, in row order, lets a whole card be compared in a single EXPECT_EQ and
    // printed readably when it fails.
    std::vector<std::string> result;
    for (const FieldRow& row : rows) {
        // The code row is matched by kind alone, so its label text never affects a shape.
        if (row.kind == FieldRow::Kind::code)
            result.push_back("#code");
        else
            result.push_back(row.label.toStdString() + (row.secret ? "*" : ""));
    }
    return result;
}

}  // namespace

// Each case gives its fields in an order unlike the expected one, so a pass shows that row order
// comes from the item type and not from the details.
TEST(ItemPageFieldRows, FollowTheKindsOrderWithTheCodeBeforeItsKey) {
    struct Case {
        const char* name;
        ItemType type;
        std::optional<std::string> username;
        ItemFields fields;
        std::vector<std::string> expected;
    };
    // The seed cases show that a key that fails to parse, or parses with period 0, keeps its own
    // secret row but gets no code row; the empty-name case shows an empty user name still gives a
    // row while an empty password gives none.
    const Case cases[] = {
        {"login with everything",
         ItemType::login,
         "ada",
         {{"notes", "n"}, {"totpSeed", rfcSeed}, {"password", "pw"}},
         {"Username", "Password*", "#code", "Authenticator key*", "Notes"}},
        {"seed that does not parse keeps its row only",
         ItemType::login,
         "ada",
         {{"password", "pw"}, {"totpSeed", "not base32!"}},
         {"Username", "Password*", "Authenticator key*"}},
        {"seed whose period gives no code",
         ItemType::login,
         std::nullopt,
         {{"totpSeed", "otpauth://totp/x?secret=" + rfcSeed + "&period=0"}},
         {"Authenticator key*"}},
        {"empty user name still has a row, empty fields none",
         ItemType::login,
         "",
         {{"password", ""}, {"notes", "n"}},
         {"Username", "Notes"}},
        {"fields the kind does not list are not shown",
         ItemType::secureNote,
         std::nullopt,
         {{"password", "pw"}, {"notes", "n"}},
         {"Notes"}},
        {"api key",
         ItemType::apiKey,
         std::nullopt,
         {{"notes", "n"}, {"endpoint", "e"}, {"secret", "s"}, {"apiKey", "k"}},
         {"API key*", "Secret*", "Endpoint", "Notes"}},
        {"database",
         ItemType::dbCredential,
         "root",
         {{"connectionString", "c"}, {"password", "p"}, {"database", "d"}, {"port", "5432"}, {"host", "h"}},
         {"Username", "Host", "Port", "Database", "Password*", "Connection string*"}},
        {"webhook", ItemType::webhook, std::nullopt, {{"secret", "s"}, {"url", "u"}}, {"Url", "Secret*"}},
        {"ssh key",
         ItemType::sshKey,
         std::nullopt,
         {{"host", "h"}, {"passphrase", "p"}, {"publicKey", "pub"}, {"privateKey", "priv"}},
         {"Private key*", "Public key", "Passphrase*", "Host"}},
    };
    for (const Case& c : cases) {
        // Names the failing case in gtest's output, since every case runs inside one test.
        SCOPED_TRACE(c.name);
        // The user name reaches fieldRows through the overview, the other fields through the
        // details; the details' history is left empty.
        const auto rows = fieldRows(overviewOf(c.type, c.username), ItemDetails(c.fields, {}));
        EXPECT_EQ(shape(rows), c.expected);
    }
}

// For a login holding a password and a seed, the rows come out as user name, password, code,
// authenticator key, so indexes 0 to 3 are fixed.
TEST(ItemPageFieldRows, CarryValueKeyAndTheParsedKey) {
    const auto rows = fieldRows(overviewOf(ItemType::login, "ada"),
                                ItemDetails({{"password", "hunter2"}, {"totpSeed", rfcSeed}}, {}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].key, "username");
    EXPECT_EQ(rows[0].value, "ada");
    EXPECT_EQ(rows[1].key, "password");
    EXPECT_EQ(rows[1].value, "hunter2");
    // Only the code row carries a parsed key; ASSERT stops the test before a null key is
    // dereferenced.
    ASSERT_TRUE(rows[2].totp);
    // 59 seconds is RFC 6238's first test time; "287082" is the last six digits of that RFC's
    // 8-digit value "94287082" for this key.
    EXPECT_EQ(rows[2].totp->code(59), "287082");
    // The key row holds the seed exactly as stored.
    EXPECT_EQ(rows[3].value, QString::fromStdString(rfcSeed));
    // The mask is a constant of twelve U+2022 bullet characters.
    EXPECT_EQ(mask, QString(12, QChar(0x2022)));
    EXPECT_EQ(copyHelp("API key"), "Copy API key");
    // Whether a field gets a multi-line editor is decided by its key: notes and private keys do,
    // public keys do not.
    EXPECT_TRUE(isMultiline("notes"));
    EXPECT_TRUE(isMultiline("privateKey"));
    EXPECT_FALSE(isMultiline("publicKey"));
}

// Only a code of exactly six characters is split 3 and 3 ("287082" becomes "287 082"); eight,
// seven, five and zero characters pass through unchanged.
TEST(ItemPageCode, GroupsOnlySixCharacters) {
    const std::pair<QString, QString> cases[] = {
        {"287082", "287 082"}, {"94287082", "94287082"}, {"12345", "12345"}, {"", ""}, {"1234567", "1234567"}};
    for (const auto& [code, shown] : cases) EXPECT_EQ(groupedCode(code), shown) << code.toStdString();
}

TEST(ItemPageCode, RingTurnsToWarningForTheLastFiveSeconds) {
    // The tone depends on the seconds remaining alone: 6 is normal, 5 and 1 are warning. The
    // fraction is remaining over period, e.g. 6/30 = 0.2 and 15/60 = 0.25, and a period of 0 gives
    // 0.0.
    const std::tuple<int64_t, int64_t, RingTone, double> cases[] = {
        {30, 30, RingTone::normal, 1.0},      {6, 30, RingTone::normal, 0.2},  {5, 30, RingTone::warning, 5 / 30.0},
        {1, 30, RingTone::warning, 1 / 30.0}, {60, 60, RingTone::normal, 1.0}, {15, 60, RingTone::normal, 0.25},
        {5, 0, RingTone::warning, 0.0},
    };
    for (const auto& [remaining, period, tone, fraction] : cases) {
        SCOPED_TRACE(std::to_string(remaining) + "/" + std::to_string(period));
        EXPECT_EQ(ringTone(remaining), tone);
        EXPECT_DOUBLE_EQ(ringFraction(remaining, period), fraction);
    }
    // The blue is compared as an exact QColor built from float components.
    EXPECT_EQ(ringBlue(), QColor::fromRgbF(0.2f, 0.47f, 0.96f));
}

// rotatableField names the detail field a generated password may replace: password for logins and
// database credentials, apiKey for API keys, none for the rest; the help text is checked for each
// type beside it.
TEST(ItemPageRotation, ReplacesOnlySecretsAGeneratedPasswordCanStandFor) {
    const std::tuple<ItemType, std::optional<std::string>, QString> cases[] = {
        {ItemType::login, "password", "Generate a new password; the old one is kept in history"},
        {ItemType::apiKey, "apiKey", "Generate a new API key; the old one is kept in history"},
        {ItemType::dbCredential, "password", "Generate a new password; the old one is kept in history"},
        {ItemType::sshKey, std::nullopt, "A private key cannot be replaced by a generated password"},
        {ItemType::secureNote, std::nullopt, "Generate a new notes; the old one is kept in history"},
        {ItemType::webhook, std::nullopt, "Generate a new url; the old one is kept in history"},
        {ItemType::category, std::nullopt, "Generate a new name; the old one is kept in history"},
    };
    for (const auto& [type, field, help] : cases) {
        // The type's raw value labels each case in failure output.
        SCOPED_TRACE(type.rawValue());
        EXPECT_EQ(rotatableField(type), field);
        EXPECT_EQ(rotateHelp(type), help);
    }
}

TEST(ItemPageRotation, SetsOrAddsTheFieldAndNeverTouchesAPrivateKey) {
    const ItemDetails login({{"notes", "n"}}, {});
    // The login holds no password yet, so rotation adds the field; the check on notes shows other
    // fields are kept.
    auto rotatedLogin = rotated(ItemType::login, login, "new-secret");
    ASSERT_TRUE(rotatedLogin);
    EXPECT_EQ(rotatedLogin->fields.at("password"), "new-secret");
    EXPECT_EQ(rotatedLogin->fields.at("notes"), "n");
    // An SSH key has no rotatable field, so rotated returns nothing at all rather than changed
    // details.
    EXPECT_FALSE(rotated(ItemType::sshKey, ItemDetails({{"privateKey", "-----BEGIN"}}, {}), "x"));
}

TEST(ItemPageWhereUsed, WebsiteTitlesAndTheAddressesAClickOpens) {
    struct Case {
        std::string entry;
        QString title;
        std::optional<QString> opens;
    };
    const Case cases[] = {
        {"login.example.com/path", "example.com", "https://login.example.com/path"},
        {"https://www.shop.example.co.uk/basket", "example.co.uk", "https://www.shop.example.co.uk/basket"},
        {"http://intranet.example.org", "example.org", "http://intranet.example.org"},
        {"HTTPS://Mail.Example.com", "example.com", "HTTPS://Mail.Example.com"},
        {"192.168.1.10:8080", "192.168.1.10", "https://192.168.1.10:8080"},
        {"localhost:3000", "localhost", "https://localhost:3000"},
        {"https://pages.user.github.io", "user.github.io", "https://pages.user.github.io"},
        // Other schemes open as written, by the desktop's handler for the scheme.
        {"ftp://files.example.org/pub", "example.org", "ftp://files.example.org/pub"},
        {"vnc://desk.example.net", "example.net", "vnc://desk.example.net"},
        {"file:///srv/share/readme.txt", "file:///srv/share/readme.txt", "file:///srv/share/readme.txt"},
        // What does not form an address keeps its text as title and opens nothing.
        {"javascript:alert(1)", "javascript:alert(1)", std::nullopt},
        {"not an address", "not an address", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The title and the address a click opens are checked separately, since a file URL keeps
        // its whole text as title yet still opens.
        EXPECT_EQ(displayHost(c.entry), c.title);
        EXPECT_EQ(openableAddress(c.entry), c.opens);
    }
}

TEST(ItemPageWhereUsed, ApplicationsAreNamedByTheirDesktopEntry) {
    test::TempDir home;
    const auto folder = home.path() / "applications";
    // The kde4 subfolder lets the test check that the id "kde4-kate.desktop" finds
    // kde4/kate.desktop, the subfolder joined to the file name with a hyphen.
    std::filesystem::create_directories(folder / "kde4");
    const auto write = [&](const std::filesystem::path& file, const std::string& text) {
        // Each file starts with the [Desktop Entry] group header, so only the keys after it vary
        // between files.
        std::ofstream(folder / file) << "[Desktop Entry]\n" << text;
    };
    write("org.example.Editor.desktop", "Type=Application\nName=Example Editor\nIcon=accessories-text-editor\n");
    write("kde4/kate.desktop", "Type=Application\nName=Kate\n");
    // A Hidden=true entry counts as absent, so its id is shown as the name.
    write("gone.desktop", "Type=Application\nName=Gone\nHidden=true\n");
    // An entry without a Name key also falls back to its id.
    write("nameless.desktop", "Type=Application\n");
    // Entries are read only from the temporary folder, so the desktop's own applications cannot
    // change the result.
    DesktopEntries entries({folder.string()});
    const std::pair<std::string, QString> cases[] = {
        {"org.example.Editor.desktop", "Example Editor"},
        {"kde4-kate.desktop", "Kate"},
        {"gone.desktop", "gone.desktop"},
        {"nameless.desktop", "nameless.desktop"},
        {"Firefox-esr", "Firefox-esr"},
    };
    // "Firefox-esr" has no file at all and is shown as given.
    for (const auto& [id, name] : cases) EXPECT_EQ(appName(id, entries), name) << id;
}

TEST(ItemPageDates, FollowTheLocale) {
    const Timestamp evening = 1797116700;  // 2026-12-12 23:05 UTC
    EXPECT_EQ(ItemDates::dayText(evening, "en_US", "UTC"), "Dec 12, 2026");
    // The same instant reads as a day later in Europe/Berlin, because that zone is ahead of UTC
    // and the instant is late in the UTC evening.
    EXPECT_EQ(ItemDates::dayText(evening, "en_US", "Europe/Berlin"), "Dec 13, 2026");
    EXPECT_EQ(ItemDates::dayText(evening, "de_DE", "UTC"), "12. Dez. 2026");
    // The en_US time puts a narrow no-break space (U+202F) before PM, while en_GB writes a 24-hour
    // clock.
    EXPECT_EQ(ItemDates::minuteText(evening, "en_US", "UTC"), "Dec 12, 2026, 11:05\u202FPM");
    EXPECT_EQ(ItemDates::minuteText(evening, "en_GB", "UTC"), "12 Dec 2026, 23:05");
}

// History rows of one field in the same minute tell their seconds; a row alone in its minute, or sharing it only
// with another field, does not.
TEST(ItemPageDates, HistoryRowsOfOneFieldInOneMinuteShowTheirSeconds) {
    const Timestamp evening = 1797116700;  // 2026-12-12 23:05:00 UTC
    // Rows are kept in the order given; the two password rows share a minute, the apiKey row
    // shares that minute only with another field, and the last password row is an hour earlier.
    const std::vector<SecretRevision> history = {
        {"password", "c", evening + 42},
        {"password", "b", evening + 7},
        {"apiKey", "k", evening + 30},
        {"password", "a", evening - 3600},
    };
    // datesOf returns one string per revision, in the history's order.
    const std::vector<QString> dates = HistoryCard::datesOf(history, "en_US", "UTC");
    EXPECT_EQ(dates, (std::vector<QString>{"Dec 12, 2026, 11:05:42\u202FPM", "Dec 12, 2026, 11:05:07\u202FPM",
                                           "Dec 12, 2026, 11:05\u202FPM", "Dec 12, 2026, 10:05\u202FPM"}));
    EXPECT_EQ(ItemDates::secondText(evening + 9, "en_GB", "UTC"), "12 Dec 2026, 23:05:09");
}

TEST(ItemPageDates, RelativeDatesUseTheLargestUnitThatDiffers) {
    const Timestamp noon = 1797076800;  // 2026-12-12 12:00 UTC
    // 90 seconds reads "1 minute ago", so the leftover part of the largest unit is dropped, not
    // rounded up; 8 days reads "last week" and 40 days "last month".
    const double hour = 3600, day = 24 * hour;
    const std::pair<double, QString> cases[] = {
        {0, "now"},
        {-30, "30 seconds ago"},
        {-90, "1 minute ago"},
        {-3 * hour, "3 hours ago"},
        {-day, "yesterday"},
        {-2 * day, "2 days ago"},
        {2 * day, "in 2 days"},
        {-8 * day, "last week"},
        {-40 * day, "last month"},
        {-400 * day, "last year"},
    };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(ItemDates::relativeText(noon + offset, noon, "en_US", "UTC"), text) << offset;
}
