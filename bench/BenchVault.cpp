#include "BenchVault.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Crypto/VaultKeys.h"
#include "Model/ItemFile.h"
#include "Model/Manifest.h"
#include "Model/Timestamp.h"

namespace drovane::bench {

namespace {

struct Service {
    const char* name;
    const char* domain;
};

constexpr std::array<Service, 48> services{{
    {"GitHub", "github.com"},         {"GitLab", "gitlab.com"},         {"Google", "accounts.google.com"},
    {"Gmail", "mail.google.com"},     {"Amazon", "amazon.com"},         {"Amazon Web Services", "aws.amazon.com"},
    {"Microsoft", "login.live.com"},  {"Outlook", "outlook.com"},       {"Apple ID", "appleid.apple.com"},
    {"Dropbox", "dropbox.com"},       {"Slack", "slack.com"},           {"Zoom", "zoom.us"},
    {"Netflix", "netflix.com"},       {"Spotify", "spotify.com"},       {"PayPal", "paypal.com"},
    {"Stripe", "dashboard.stripe.com"}, {"Twitter", "twitter.com"},     {"LinkedIn", "linkedin.com"},
    {"Facebook", "facebook.com"},     {"Instagram", "instagram.com"},   {"Reddit", "reddit.com"},
    {"Hacker News", "news.ycombinator.com"}, {"Stack Overflow", "stackoverflow.com"}, {"Atlassian", "id.atlassian.com"},
    {"Jira", "jira.atlassian.com"},   {"Confluence", "confluence.atlassian.com"}, {"Notion", "notion.so"},
    {"Figma", "figma.com"},           {"DigitalOcean", "cloud.digitalocean.com"}, {"Hetzner", "accounts.hetzner.com"},
    {"Cloudflare", "dash.cloudflare.com"}, {"Fastmail", "fastmail.com"}, {"Proton Mail", "mail.proton.me"},
    {"Deutsche Bank", "meine.deutsche-bank.de"}, {"Barclays", "bank.barclays.co.uk"}, {"Chase", "chase.com"},
    {"Revolut", "app.revolut.com"},   {"N26", "app.n26.com"},           {"Booking.com", "booking.com"},
    {"Airbnb", "airbnb.com"},         {"Lufthansa", "lufthansa.com"},   {"Deutsche Bahn", "bahn.de"},
    {"eBay", "ebay.de"},              {"Steam", "store.steampowered.com"}, {"Discord", "discord.com"},
    {"Mastodon", "mastodon.social"},  {"Docker Hub", "hub.docker.com"}, {"npm", "npmjs.com"},
}};

constexpr std::array<const char*, 8> suffixes{"", "", "", " (work)", " personal", " admin", " family", " old"};
constexpr std::array<const char*, 8> userNames{"alex.morgan@example.com", "amorgan",         "alex@morgan.family",
                                               "alex.morgan@corp.example", "a.morgan",       "alexm",
                                               "morgan.alex@example.org", "alex+shop@example.com"};
constexpr std::array<const char*, 7> tags{"work", "personal", "finance", "dev", "shared", "travel", "2fa"};
constexpr std::array<const char*, 24> words{
    "account", "recovery", "codes",  "backup",   "printed", "kept",    "in",       "the",
    "drawer",  "security", "answer", "first",    "school",  "contact", "support",  "before",
    "renewal", "billing",  "annual", "invoices", "sent",    "to",      "personal", "address"};

constexpr std::string_view passwordAlphabet =
    "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789-_!@#$%^&*+=?";
constexpr std::string_view base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

class Generator {
  public:
    explicit Generator(size_t seed) : random_(static_cast<std::mt19937_64::result_type>(seed)) {}

    GeneratedItem item(size_t index) {
        unsigned kind = below(100);
        if (kind < 70) return login(index);
        if (kind < 85) return note();
        if (kind < 93) return apiKey();
        if (kind < 97) return sshKey();
        return database();
    }

  private:
    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <class Array>
    auto pick(const Array& array) {
        return array[below(array.size())];
    }

    std::string text(std::string_view alphabet, size_t length) {
        std::string out;
        out.reserve(length);
        for (size_t i = 0; i < length; ++i) out.push_back(alphabet[below(alphabet.size())]);
        return out;
    }
    std::string password() { return text(passwordAlphabet, 14 + below(18)); }
    std::string sentence(size_t wordCount) {
        std::string out;
        for (size_t i = 0; i < wordCount; ++i) {
            if (i) out += ' ';
            out += pick(words);
        }
        return out + ".";
    }
    std::string paragraphs(size_t count) {
        std::string out;
        for (size_t p = 0; p < count; ++p) {
            for (size_t s = 0, n = 3 + below(5); s < n; ++s) out += sentence(6 + below(10)) + " ";
            out += "\n\n";
        }
        return out;
    }

    // Somewhere in the last three years, and an update after it.
    std::pair<Timestamp, Timestamp> times() {
        Timestamp created = now_ - static_cast<double>(below(3 * 365 * 86400));
        Timestamp updated = created + static_cast<double>(below(static_cast<size_t>(now_ - created) + 1));
        return {created, updated};
    }

    std::vector<std::string> someTags() {
        std::vector<std::string> out;
        for (size_t i = 0, n = below(3); i < n; ++i) out.push_back(pick(tags));
        return out;
    }

    std::vector<SecretRevision> history(const std::string& field, Timestamp before) {
        std::vector<SecretRevision> out;
        for (size_t i = 0, n = below(6); i < n; ++i)
            out.emplace_back(field, password(), before - static_cast<double>((i + 1) * (30 + below(200)) * 86400));
        return out;
    }

    ItemOverview overview(ItemType type, std::string title, std::optional<std::string> username,
                          std::vector<std::string> urls) {
        auto [created, updated] = times();
        std::vector<std::string> bundleIDs;
        if (chance(5)) bundleIDs.push_back("org.gnome.Evolution.desktop");
        return ItemOverview(randomID(), type, std::move(title), std::move(username), std::move(urls),
                            std::move(bundleIDs), someTags(), std::nullopt, chance(5), created, updated);
    }

    GeneratedItem login(size_t index) {
        Service service = pick(services);
        std::string title = std::string(service.name) + pick(suffixes);
        if (chance(20)) title += " " + std::to_string(index % 97);
        std::vector<std::string> urls{std::string("https://") + service.domain + "/login"};
        if (chance(30)) urls.push_back(std::string("https://www.") + service.domain);
        ItemOverview o = overview(ItemType::login, std::move(title), std::string(pick(userNames)), std::move(urls));
        ItemFields fields{{"password", password()}};
        if (chance(35))
            fields["totpSeed"] = std::string("otpauth://totp/") + service.name + ":alex?secret=" +
                                 text(base32Alphabet, 32) + "&issuer=" + service.name;
        if (chance(40)) fields["notes"] = sentence(8 + below(30));
        ItemDetails d(std::move(fields), history("password", o.updatedAt));
        return {std::move(o), std::move(d)};
    }

    GeneratedItem note() {
        ItemOverview o = overview(ItemType::secureNote, sentence(2 + below(3)), std::nullopt, {});
        return {std::move(o), ItemDetails({{"notes", paragraphs(1 + below(4))}}, {})};
    }

    GeneratedItem apiKey() {
        Service service = pick(services);
        ItemOverview o = overview(ItemType::apiKey, std::string(service.name) + " API key", std::nullopt,
                                  {std::string("https://api.") + service.domain});
        ItemFields fields{{"apiKey", text(base64Alphabet, 40)},
                          {"secret", text(base64Alphabet, 64)},
                          {"endpoint", std::string("https://api.") + service.domain + "/v2"}};
        return {std::move(o), ItemDetails(std::move(fields), history("secret", o.updatedAt))};
    }

    GeneratedItem sshKey() {
        std::string key = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
        for (int line = 0; line < 7; ++line) key += text(base64Alphabet, 70) + "\n";
        key += "-----END OPENSSH PRIVATE KEY-----\n";
        ItemOverview o = overview(ItemType::sshKey, "SSH " + std::string(pick(services).name), std::string("git"), {});
        ItemFields fields{{"privateKey", key},
                          {"publicKey", "ssh-ed25519 " + text(base64Alphabet, 68) + " alex@laptop"},
                          {"passphrase", password()}};
        return {std::move(o), ItemDetails(std::move(fields), {})};
    }

    GeneratedItem database() {
        ItemOverview o = overview(ItemType::dbCredential, "Postgres " + std::string(pick(suffixes)) + " replica",
                                  std::string("app_user"), {});
        ItemFields fields{{"host", "db" + std::to_string(below(9)) + ".internal.example.com"},
                          {"port", "5432"},
                          {"database", "production"},
                          {"password", password()}};
        return {std::move(o), ItemDetails(std::move(fields), history("password", o.updatedAt))};
    }

    UUID randomID() {
        UUID id;
        for (auto& b : id.bytes) b = static_cast<uint8_t>(below(256));
        id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0F) | 0x40);
        id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);
        return id;
    }

    std::mt19937_64 random_;
    Timestamp now_ = 1'765'500'000.0;  // fixed, so runs compare
};

void writePlain(const std::filesystem::path& path, ByteView data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

KDFParams fastKDFParams() {
    KDFParams params = KDFParams::fresh();
    params.memoryKiB = 8;
    params.iterations = 1;
    return params;
}

std::vector<GeneratedItem> generateItems(size_t count) {
    Generator generator(count);
    std::vector<GeneratedItem> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) items.push_back(generator.item(i));
    return items;
}

BenchVault& BenchVault::ofSize(size_t count) {
    static std::map<size_t, std::unique_ptr<BenchVault>> vaults;
    auto& vault = vaults[count];
    if (!vault) vault.reset(new BenchVault(count));
    return *vault;
}

// The items are written as plain files and the manifest once at the end: the store's own save flushes two files
// per item, which would make a 10,000-item vault take minutes to set up.
BenchVault::BenchVault(size_t count)
    : scratch_("vault"), folder_(scratch_.path() / "vault"), deviceID_(UUID::random()) {
    auto store = VaultStore::create(folder_, SecureBytes::fromUTF8("correct horse battery staple"), fastKDFParams(),
                                    deviceID_);
    vaultKey_ = store->withVaultKey([](const SecureBytes& key) { return key.clone(); });
    VaultKeys keys(vaultKey_);
    Manifest manifest = store->manifest();
    for (const GeneratedItem& item : generateItems(count)) {
        // About a third of the items have been edited a few times.
        uint64_t version = item.overview.id().bytes[0] % 3 == 0 ? 2 + item.overview.id().bytes[1] % 5 : 1;
        Bytes file = ItemFile::encode(item.overview, &item.details, version, false, keys);
        writePlain(itemsFolder() / (item.overview.id().uuidString() + "." + ItemFile::fileExtension), file);
        manifest.set(version, item.overview.id());
        itemIDs_.push_back(item.overview.id());
    }
    manifest.generation += 1;
    store->replaceManifest(manifest);
    keys.wipe();
    ::sync();  // nothing of the set-up is left for a measured flush to write
}

std::shared_ptr<VaultStore> BenchVault::openUnlocked() const {
    auto store = VaultStore::open(folder_, deviceID_);
    store->unlockWithVaultKey(vaultKey_);
    return store;
}

size_t BenchVault::openAndList() const { return openUnlocked()->loadOverviews().items.size(); }

const std::shared_ptr<VaultStore>& BenchVault::store() {
    if (!store_) store_ = openUnlocked();
    return store_;
}

}  // namespace drovane::bench
