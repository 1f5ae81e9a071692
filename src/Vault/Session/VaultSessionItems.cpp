// The session's actions on one item for the screens: saving, deleting, copying a field, one-time codes and typing a
// field into another application.

#include <algorithm>
#include <memory>

#include "Bytes.h"
#include "Crypto/TOTP.h"
#include "Model/Timestamp.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"
#include "Session/FieldTyper.h"
#include "Session/SessionSync.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "VaultError.h"

namespace drovane {

namespace {

const QString noOneTimeCodeText = QStringLiteral("This item has no one-time code.");
const QString autoTypeOffText = QStringLiteral("Auto-type is off. Enable it in Settings \u2192 General.");
const QString noApplicationText =
    QStringLiteral("No app to type into. Open Quick Access while the target app is in front.");

QString lockedText() { return QString::fromUtf8(VaultError::locked().what()); }

// The field's value in the details; nullopt when the key is missing.
std::optional<std::string> fieldValue(const ItemDetails& details, const std::string& field) {
    auto found = details.fields.find(field);
    if (found == details.fields.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// Passes no base, so the work calls the store's two-argument save.
void VaultSession::save(const ItemOverview& overview, const ItemDetails& details, std::function<void(bool)> done) {
    writeEdit(overview, details, std::nullopt, std::move(done));
}

// `base` goes unchanged to the store's three-argument save.
void VaultSession::save(const ItemOverview& overview, const ItemDetails& details, Bytes base,
                        std::function<void(bool)> done) {
    writeEdit(overview, details, std::move(base), std::move(done));
}

void VaultSession::writeEdit(const ItemOverview& overview, const ItemDetails& details, std::optional<Bytes> base,
                             std::function<void(bool)> done) {
    // The local copy of the pointer keeps the store alive for the queued work even if store_ is
    // reset before it runs.
    std::shared_ptr<VaultStore> store = store_;
    // With no store open, done(false) is called at once, before this returns; a null done is
    // allowed.
    if (!store) {
        if (done) done(false);
        return;
    }
    // The writer's own copy; the details wipe their secrets when it goes.
    struct Edit {
        ItemOverview overview;
        ItemDetails details;
        std::optional<Bytes> base;
    };
    // One immutable shared Edit lets the work closure be copied cheaply while every copy reads the
    // same data, and the details are destroyed once, with the last copy.
    auto edit = std::make_shared<const Edit>(Edit{overview, details, std::move(base)});
    // The second lambda does the store write; the third takes the overview that the store's save
    // returns and puts it into the session's list.
    writeItem(
        store,
        [store, edit] {
            return edit->base ? store->save(edit->overview, edit->details, *edit->base)
                              : store->save(edit->overview, edit->details);
        },
        [this](ItemOverview written) {
            applySaved(std::move(written));
            // A sync is requested only when sync_ exists, and only after the saved overview has
            // been applied.
            if (sync_) sync_->requestSync("item saved", editSyncDelay);
        },
        std::move(done));
}

void VaultSession::deleteItem(const UUID& id, std::function<void(bool)> done) {
    std::shared_ptr<VaultStore> store = store_;
    if (!store) {
        if (done) done(false);
        return;
    }
    // Same shape as writeEdit; the id is captured by value because the caller's reference need not
    // outlive this call.
    writeItem(
        store, [store, id] { store->deleteItem(id); },
        [this, id] {
            applyRemoved(id);
            if (sync_) sync_->requestSync("item deleted", editSyncDelay);
        },
        std::move(done));
}

// Only a corruptItem VaultError about this very id marks the item unopenable and gets a
// title-based message; for example, a corruptItem error for item B while reading A returns the
// plain error text and counts nothing.
QString VaultSession::detailsFailure(const UUID& id, const std::exception& error) {
    const auto* vaultError = dynamic_cast<const VaultError*>(&error);
    if (!vaultError || vaultError->kind() != VaultError::Kind::corruptItem || vaultError->itemID() != id)
        return QString::fromUtf8(error.what());
    countUnopenable({id});
    auto listed = std::ranges::find(items_, id, &ItemOverview::id);
    // An item missing from items_ or with an empty title is still counted above, but falls back to
    // the error text.
    if (listed == items_.end() || listed->title.empty()) return QString::fromUtf8(error.what());
    return QStringLiteral("Item \u201c%1\u201d is unreadable.").arg(QString::fromStdString(listed->title));
}

// Merges into a copy and sets the whole list once through setCorruptIDs, skipping duplicates:
// corruptIDs_ {A} with ids {A, B} becomes {A, B}.
void VaultSession::countUnopenable(const std::vector<UUID>& ids) {
    std::vector<UUID> corrupt = corruptIDs_;
    for (const UUID& id : ids)
        if (std::ranges::find(corrupt, id) == corrupt.end()) corrupt.push_back(id);
    setCorruptIDs(std::move(corrupt));
}

// Every failure gives nullopt and keeps no reason: no store, details that throw, no "totpSeed"
// field, a seed TOTP::parse rejects, or an empty code.
std::optional<QString> VaultSession::oneTimeCode(const UUID& id) const {
    if (!store_) return std::nullopt;
    std::optional<std::string> seed;
    try {
        seed = fieldValue(store_->details(id), "totpSeed");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!seed) return std::nullopt;
    std::optional<TOTP> totp = TOTP::parse(*seed);
    // The seed text is wiped as soon as it is parsed, before any of the returns below.
    wipe(*seed);
    if (!totp) return std::nullopt;
    // An imported link may carry digits or a period that give no code: copying or typing "" would help nobody.
    const std::string code = totp->code(now());
    if (code.empty()) return std::nullopt;
    return QString::fromStdString(code);
}

bool VaultSession::copyField(const std::string& field, const UUID& id) {
    const auto fail = [this](const QString& text) {
        setLastError(text);
        return false;
    };
    QString text;
    // "totp" names no stored field: it copies the current one-time code computed from the seed.
    if (field == "totp") {
        std::optional<QString> code = oneTimeCode(id);
        if (!code) return fail(noOneTimeCodeText);
        text = *code;
    } else {
        if (!store_) return fail(lockedText());
        std::optional<std::string> value;
        try {
            value = fieldValue(store_->details(id), field);
        } catch (const std::exception& error) {
            return fail(detailsFailure(id, error));
        }
        // A missing or empty field, like a missing clipboard below, returns false without setting
        // an error.
        if (!value || value->empty()) return false;
        text = QString::fromStdString(*value);
        wipe(*value);
    }
    if (!services_.clipboard) return false;
    // Read now, not cached: a change in the settings counts from the next copy on.
    services_.clipboard->copyConcealed(text, double(services_.settings.clipboardSeconds()));
    return true;
}

void VaultSession::typeField(const std::string& field, const UUID& id,
                             const std::optional<RunningApplication>& application,
                             std::function<void(std::optional<QString>)> done) {
    // Every early return hands done a message; the typed path calls done later from the executor's
    // completion, with nullopt on success.
    if (!services_.settings.autoTypeEnabled()) return done(autoTypeOffText);
    if (!application) return done(noApplicationText);

    std::optional<std::string> value;
    // The username is read from the overview list without opening the details; an id absent from
    // items_ ends as "This item has no username."
    if (field == "username") {
        auto item = std::ranges::find(items_, id, &ItemOverview::id);
        if (item != items_.end()) value = item->username;
    } else {
        if (!store_) return done(lockedText());
        try {
            value = fieldValue(store_->details(id), field);
        } catch (const std::exception& error) {
            return done(detailsFailure(id, error));
        }
    }
    if (!value || value->empty())
        return done(QStringLiteral("This item has no %1.").arg(QString::fromStdString(field)));
    if (!services_.fieldTyper) return done(autoTypeMissingText);

    // The value moves into a shared string owned by the work closure, so it outlives this call.
    auto text = std::make_shared<std::string>(std::move(*value));
    FieldTyper* typer = services_.fieldTyper;
    services_.executor.run(
        this, WorkPriority::userInitiated,
        [typer, text, target = *application] {
            // Its destructor wipes the text when the work ends, whether type returns or throws.
            struct WipeText {
                std::string& text;
                ~WipeText() { wipe(text); }
            } wipeText{*text};
            typer->type(*text, target);
        },
        [done = std::move(done)](Outcome<void> outcome) {
            std::optional<QString> failure;
            try {
                // value() rethrows the work's exception, and its message becomes the failure
                // handed to done.
                outcome.value();
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
            done(failure);
        });
}

}  // namespace drovane
