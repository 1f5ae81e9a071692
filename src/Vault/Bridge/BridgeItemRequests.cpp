// The bridge's requests about vault items: the logins of a page ("match"), one login for filling it ("fill"), a
// login captured on a page ("save"), the item search ("search"), a value to the clipboard ("copy"), a one-time
// code ("code") and a new password on the clipboard ("generate").

#include <algorithm>

#include "Bridge/BridgeHandler.h"
#include "Bridge/PageAddress.h"
#include "Browser/BrowserMatch.h"
#include "Browser/DomainMatcher.h"
#include "Bytes.h"
#include "Crypto/PasswordGenerator.h"
#include "Crypto/TOTP.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"
#include "Session/PasswordBytes.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "VaultError.h"

namespace drovane {
namespace {

// The logins the page may use, best first.
std::vector<ItemOverview> pageLogins(const std::vector<ItemOverview>& items, const PageAddress& page) {
    if (page.host.empty()) return {};
    return BrowserMatch::rank(items, page.url, DomainMatcher::shared());
}

// The current code of the details' authenticator key; nullopt without a key that gives one.
std::optional<std::string> currentCode(const ItemDetails& details, Timestamp at, int64_t* remaining = nullptr) {
    auto seed = details.fields.find("totpSeed");
    if (seed == details.fields.end()) return std::nullopt;
    std::optional<TOTP> totp = TOTP::parse(seed->second);
    if (!totp) return std::nullopt;
    std::string code = totp->code(at);
    // A key whose digits or period give no code is no usable key.
    if (code.empty()) return std::nullopt;
    if (remaining) *remaining = totp->secondsRemaining(at);
    return code;
}

// Blanks and tabs trimmed from both ends; line breaks stay.
std::string_view trimmedQuery(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

BridgeResponse BridgeHandler::match(const BridgeRequest& request) const {
    const auto page = PageAddress::parse(request.url.value_or(""));
    if (!page) return BridgeResponse::failure(request.id, "bad_url");
    BridgeResponse reply = status(request.id);
    reply.items = bridgeItems(pageLogins(services_.session.items(), *page));
    return reply;
}

BridgeResponse BridgeHandler::fill(const BridgeRequest& request) const {
    const auto page = PageAddress::parse(request.url.value_or(""));
    if (!page || !request.itemID) return BridgeResponse::failure(request.id, "bad_request");
    // Only a login the page would be offered leaves the vault: another site's, an item of another kind, an unknown
    // id and a plain-http page that is no local one all end here.
    const std::vector<ItemOverview> logins = pageLogins(services_.session.items(), *page);
    const auto item = std::ranges::find(logins, *request.itemID, &ItemOverview::id);
    if (item == logins.end()) return BridgeResponse::failure(request.id, "origin_mismatch");

    const std::shared_ptr<VaultStore>& store = services_.session.store();
    if (!store) return BridgeResponse::failure(request.id, VaultError::locked().what());
    std::optional<ItemDetails> details;
    try {
        details = store->details(*request.itemID);
    } catch (const std::exception& error) {
        return BridgeResponse::failure(request.id, error.what());
    }
    auto password = details->fields.find("password");
    if (password == details->fields.end() || password->second.empty())
        return BridgeResponse::failure(request.id, "no_password");

    BridgeResponse reply = status(request.id);
    // Built where it stays: a credential moved in would leave a short password behind in the one moved from.
    BridgeCredential& credential = reply.credential.emplace();
    credential.username = item->username;
    credential.password = password->second;
    credential.totp = currentCode(*details, services_.now());
    return reply;  // the details wipe their copy as they go
}

void BridgeHandler::save(BridgeRequest& request, BridgeServer::Reply reply) {
    const auto page = PageAddress::parse(request.url.value_or(""));
    if (!page || page->host.empty() || !request.password || request.password->empty()) {
        if (request.password) wipe(*request.password);
        return reply(BridgeResponse::failure(request.id, "bad_request"));
    }

    std::string title = DomainMatcher::shared().registrableDomain(page->host);
    if (request.title && !request.title->empty()) title = *request.title;
    std::optional<std::string> username;
    if (request.username && !request.username->empty()) username = request.username;
    const Timestamp now = millisecondPrecision(services_.now());
    const ItemOverview overview(UUID::random(), ItemType::login, std::move(title), std::move(username),
                                {page->scheme.value_or("https") + "://" + page->host}, {}, {"browser"}, std::nullopt,
                                false, now, now);
    // Filled in place: a list of fields to copy from would leave its own copy of the password behind.
    ItemDetails details;
    details.fields["password"] = *request.password;
    wipe(*request.password);  // the details wipe their own copy as they go

    // The reply waits for the write: the extension hears of a login only once the vault has it.
    services_.session.save(overview, details,
                           [weak = weak_from_this(), id = request.id, overview, reply = std::move(reply)](bool written) {
                               auto handler = weak.lock();
                               if (!handler) return;
                               reply(handler->saved(id, overview, written));
                           });
}

BridgeResponse BridgeHandler::saved(int64_t id, const ItemOverview& overview, bool written) const {
    VaultSession& session = services_.session;
    if (!written) {
        // Not stored: say so rather than report a login the vault does not have.
        const std::optional<QString>& error = session.lastError();
        return BridgeResponse::failure(id, error ? error->toStdString() : VaultError::locked().what());
    }
    BridgeResponse reply = status(id);
    // The vault's own copy where the lists have it (its dates as stored), with no category as created.
    const auto stored = std::ranges::find(session.items(), overview.id(), &ItemOverview::id);
    reply.items = std::vector<BridgeItem>{BridgeItem(stored != session.items().end() ? *stored : overview, {})};
    return reply;
}

BridgeResponse BridgeHandler::search(const BridgeRequest& request) const {
    const std::string_view text = trimmedQuery(request.query ? std::string_view(*request.query) : "");
    BridgeResponse reply = status(request.id);
    if (text.empty()) {
        reply.items.emplace();
        return reply;
    }
    const int64_t limit = std::clamp<int64_t>(request.limit.value_or(defaultSearchLimit), 1, maxSearchLimit);
    reply.items = bridgeItems(services_.session.index().query(text, std::nullopt, limit));
    return reply;
}

BridgeResponse BridgeHandler::copy(const BridgeRequest& request) {
    VaultSession& session = services_.session;
    if (!request.itemID) return BridgeResponse::failure(request.id, "no_item");
    const auto item = std::ranges::find(session.items(), *request.itemID, &ItemOverview::id);
    if (item == session.items().end()) return BridgeResponse::failure(request.id, "no_item");
    if (!request.field) return BridgeResponse::failure(request.id, "bad_field");

    const std::string& field = *request.field;
    if (field == "username") {
        if (!item->username || item->username->empty()) return BridgeResponse::failure(request.id, "no_username");
        services_.clipboard.copyConcealed(QString::fromStdString(*item->username),
                                          double(services_.settings.clipboardSeconds()));
    } else if (field == "password") {
        // The item's main secret: a note's text, an API key, an SSH key's private half, ...
        if (!session.copyField(item->type.primarySecretField(), *request.itemID))
            return BridgeResponse::failure(request.id, "no_password");
    } else if (field == "totp") {
        if (!session.copyField("totp", *request.itemID)) return BridgeResponse::failure(request.id, "no_code");
    } else {
        return BridgeResponse::failure(request.id, "bad_field");
    }
    return status(request.id);
}

BridgeResponse BridgeHandler::code(const BridgeRequest& request) const {
    const std::shared_ptr<VaultStore>& store = services_.session.store();
    if (!request.itemID || !store) return BridgeResponse::failure(request.id, "no_code");
    std::optional<ItemDetails> details;
    try {
        details = store->details(*request.itemID);
    } catch (const std::exception&) {
        return BridgeResponse::failure(request.id, "no_code");
    }
    int64_t remaining = 0;
    std::optional<std::string> code = currentCode(*details, services_.now(), &remaining);
    if (!code) return BridgeResponse::failure(request.id, "no_code");
    BridgeResponse reply = status(request.id);
    reply.code = std::move(code);
    reply.remaining = remaining;
    return reply;
}

BridgeResponse BridgeHandler::generate(const BridgeRequest& request) {
    std::string password = PasswordGenerator::generate(generatedLength, true, true);
    QString text = QString::fromStdString(password);
    wipe(password);
    services_.clipboard.copyConcealed(text, double(services_.settings.clipboardSeconds()));
    wipe(text);
    return status(request.id);
}

}  // namespace drovane
