/*
 * Builds the panel's state from the session, the controller and the actions, and turns keys and
 * clicks into copies, typing or unlocks. The constructor ties the model to the controller's
 * showings and hidings and to the session's changes, and every change ends in changed() for the
 * widgets to read again. Results are not cached: results(), selectedItem() and the hints query the
 * session's index on each call. The selection is therefore stored only as an id and may drop out
 * of the current results. The hide after a copy and the first selection after an unlock run later
 * through the scheduler.
 */
#include "QuickAccess/QuickAccessModel.h"

#include <algorithm>

#include "AppIdentity.h"
#include "QuickAccess/QuickAccessActions.h"
#include "QuickAccess/QuickAccessController.h"
#include "Session/AppSettings.h"
#include "Session/FieldLabel.h"
#include "Session/VaultSession.h"

namespace drovane {
namespace {

QString titleOf(const ItemOverview& item) { return QString::fromStdString(item.title); }

}  // namespace

QuickAccessModel::QuickAccessModel(Services services, QObject* parent) : QObject(parent), services_(services) {
    connect(&services_.controller, &QuickAccessController::didShow, this, &QuickAccessModel::resetOnShow);
    connect(&services_.controller, &QuickAccessController::didHide, this, &QuickAccessModel::panelHidden);
    connect(&services_.session, &VaultSession::stateChanged, this, &QuickAccessModel::sessionStateChanged);
    connect(&services_.session, &VaultSession::busyChanged, this, &QuickAccessModel::sessionBusyChanged);
    connect(&services_.session, &VaultSession::touchIDEnabledChanged, this, &QuickAccessModel::changed);
    // Item changes do not move the selection: if the selected item leaves the results,
    // selectedItem() gives nullopt until the next query or showing.
    connect(&services_.session, &VaultSession::itemsChanged, this, &QuickAccessModel::changed);
}

// MARK: What the panel shows

bool QuickAccessModel::showsSearch() const { return services_.session.state() == VaultSession::State::unlocked; }

std::vector<ItemOverview> QuickAccessModel::results() const {
    if (!showsSearch()) return {};
    // The query goes in as UTF-8 with the remembered desktop id, which the index uses to rank
    // linked items; resultLimit caps the count.
    return services_.session.index().query(query_.toStdString(), services_.controller.frontmostBundleID(), resultLimit);
}

std::optional<ItemOverview> QuickAccessModel::selectedItem() const {
    if (!selected_) return std::nullopt;
    // Runs a fresh query on each call; the matching item is moved out of the temporary vector.
    for (ItemOverview& item : results()) {
        if (item.id() == *selected_) return std::move(item);
    }
    return std::nullopt;
}

std::optional<QString> QuickAccessModel::appName() const {
    const std::optional<RunningApplication>& app = services_.controller.frontmostApp();
    if (!app) return std::nullopt;
    // Falls back to the desktop id when the name is empty; if both are empty the result is an
    // empty string, not nullopt.
    return QString::fromStdString(!app->name.empty() ? app->name : app->desktopID);
}

QString QuickAccessModel::prompt() const {
    if (const std::optional<std::string> bundleID = services_.controller.frontmostBundleID()) {
        const std::vector<ItemOverview> found = results();
        // Only the current results are checked, so a query that filters out every linked item
        // brings back the generic prompt.
        const bool linked = std::any_of(found.begin(), found.end(), [&](const ItemOverview& item) {
            return std::find(item.bundleIDs.begin(), item.bundleIDs.end(), *bundleID) != item.bundleIDs.end();
        });
        if (linked) return QStringLiteral("Items for ") + appName().value_or(QString());
    }
    return QStringLiteral("Search ") + QString::fromUtf8(AppIdentity::name.data(), qsizetype(AppIdentity::name.size()));
}

QString QuickAccessModel::emptyText() const {
    return query_.isEmpty() ? QStringLiteral("No items yet") : QStringLiteral("No matches");
}

QString QuickAccessModel::copyHint() const {
    const std::optional<ItemOverview> item = selectedItem();
    // Without a selection, the login type's main secret field is named.
    const ItemType type = item ? item->type : ItemType(ItemType::login);
    return QStringLiteral("copy ") +
           FieldLabel::inSentence(FieldLabel::of(QString::fromStdString(type.primarySecretField())));
}

bool QuickAccessModel::offersUsername() const {
    const std::optional<ItemOverview> item = selectedItem();
    // Asks the actions rather than the overview, so an override of has() in the shell decides
    // which hints appear.
    return item && services_.actions.has(QuickAccessActions::usernameField, *item);
}

bool QuickAccessModel::offersOneTimeCode() const {
    const std::optional<ItemOverview> item = selectedItem();
    return item && services_.actions.has(QuickAccessActions::oneTimeCodeField, *item);
}

bool QuickAccessModel::showsTypingHints() const {
    return services_.controller.frontmostApp() && services_.settings.autoTypeEnabled();
}

QString QuickAccessModel::typeHint() const { return QStringLiteral("type into ") + appName().value_or(QString()); }

// MARK: The locked face

bool QuickAccessModel::hasVault() const { return services_.session.state() != VaultSession::State::noVault; }

bool QuickAccessModel::offersTouchID() const { return services_.session.touchIDEnabled(); }

bool QuickAccessModel::isBusy() const { return services_.session.busy(); }

// MARK: Input

void QuickAccessModel::setQuery(const QString& query) {
    // An unchanged query keeps the selection; any new query resets it to the first result, even
    // when the old one is still listed.
    if (query == query_) return;
    query_ = query;
    selectFirstResult();
    emit changed();
}

void QuickAccessModel::setPassword(const QString& password) {
    if (password == password_) return;
    password_ = password;
    emit changed();
}

void QuickAccessModel::select(const UUID& id) {
    if (selected_ == id) return;
    selected_ = id;
    emit changed();
}

void QuickAccessModel::move(int delta) {
    const std::vector<ItemOverview> found = results();
    if (found.empty()) return;
    const auto at = std::find_if(found.begin(), found.end(),
                                 [&](const ItemOverview& item) { return selected_ && item.id() == *selected_; });
    const int from = at == found.end() ? 0 : int(at - found.begin());
    // A selection missing from the results counts as index 0. Example: with A, B, C and B
    // selected, delta +5 gives clamp(6, 0, 2) = 2, selecting C; with no selection, delta -1 gives
    // clamp(-1) = 0, the first result.
    const int to = std::clamp(from + delta, 0, int(found.size()) - 1);
    select(found[size_t(to)].id());
}

void QuickAccessModel::pressReturn(Qt::KeyboardModifiers modifiers) {
    // Checked in this order, so Shift wins over every other modifier and Ctrl counts only when
    // Shift, Alt and Meta are all up.
    if (modifiers & Qt::ShiftModifier) return typeSelected(std::nullopt);
    if (modifiers & Qt::AltModifier) return typeSelected(QuickAccessActions::usernameField);
    if (modifiers & Qt::MetaModifier) return copyCode();
    act(modifiers.testFlag(Qt::ControlModifier));
}

void QuickAccessModel::activate(const UUID& id) {
    select(id);
    act(false);
}

void QuickAccessModel::act(bool copyUsername) {
    const std::optional<ItemOverview> item = selectedItem();
    if (!item) return;
    // Without copyUsername the field is the type's main secret, so what a plain Return copies
    // depends on the item's type.
    const std::string field = copyUsername ? QuickAccessActions::usernameField : item->type.primarySecretField();
    const QuickAccessActions::CopyResult result = services_.actions.copy(field, *item);
    switch (result.kind) {
        case QuickAccessActions::CopyResult::Kind::copied:
            return confirmCopy(titleOf(*item));
        case QuickAccessActions::CopyResult::Kind::nothingToCopy: {
            // For example "Nothing to copy: <title> has no username".
            const QString what = copyUsername ? QStringLiteral("username")
                                              : FieldLabel::inSentence(FieldLabel::of(QString::fromStdString(field)));
            return showProblem(QStringLiteral("Nothing to copy: %1 has no %2").arg(titleOf(*item), what));
        }
        case QuickAccessActions::CopyResult::Kind::failed:
            return showProblem(result.failure);
    }
}

void QuickAccessModel::copyCode() {
    const std::optional<ItemOverview> item = selectedItem();
    if (!item) return;
    const QuickAccessActions::CopyResult result = services_.actions.copy(QuickAccessActions::oneTimeCodeField, *item);
    switch (result.kind) {
        case QuickAccessActions::CopyResult::Kind::copied:
            return confirmCopy(titleOf(*item) + QStringLiteral(" (one-time code)"));
        case QuickAccessActions::CopyResult::Kind::nothingToCopy:
            return showProblem(titleOf(*item) + QStringLiteral(" has no one-time code"));
        case QuickAccessActions::CopyResult::Kind::failed:
            return showProblem(result.failure);
    }
}

void QuickAccessModel::typeSelected(const std::optional<std::string>& field) {
    const std::optional<ItemOverview> item = selectedItem();
    if (!item) return;
    // Taken before anything else, because a later show() overwrites the controller's remembered
    // application.
    const std::optional<RunningApplication> target = services_.controller.frontmostApp();
    // Hidden first, so that the target can take the keyboard back before anything is typed.
    services_.controller.hide();
    services_.actions.type(field.value_or(item->type.primarySecretField()), *item, target,
                           [this](std::optional<QString> failure) {
                               // Success needs nothing here, since the panel is already hidden. On
                               // failure, show() runs first because its didShow reset clears the
                               // footer; the problem is set afterwards so that it survives.
                               if (!failure) return;
                               services_.controller.show();  // resets the panel
                               showProblem(*failure);
                           });
}

void QuickAccessModel::submitPassword() {
    // Nothing without a store, or once the session is already unlocked.
    if (!services_.session.store() || showsSearch()) return;
    unlockError_.reset();
    // As on the lock screen: whatever failed before is not this attempt's answer.
    services_.session.setLastError(std::nullopt);
    // Set before unlock() so that sessionBusyChanged can tell the end of this attempt from other
    // busy work.
    unlockInFlight_ = true;
    emit changed();
    services_.session.unlock(password_);
    if (!services_.session.busy()) unlockInFlight_ = false;  // nothing was started
}

void QuickAccessModel::unlockWithTouchID() {
    // Only in the locked state; with no vault, or while unlocked, nothing starts.
    if (services_.session.state() != VaultSession::State::locked || !services_.session.touchIDEnabled()) return;
    services_.session.unlockWithBiometrics();
}

void QuickAccessModel::openMainWindow() {
    services_.controller.hide();
    if (services_.openMainWindow) services_.openMainWindow();
}

// MARK: Reactions

void QuickAccessModel::resetOnShow() {
    // The password is not touched here: panelHidden wiped it at the last hiding.
    pendingHide_.cancel();
    query_.clear();
    copiedTitle_.reset();
    typeError_.reset();
    unlockError_.reset();
    selectFirstResult();
    emit changed();
    emit focusRequested();
    // Last, after the reset has been announced. Each showing of a locked vault with Touch ID on
    // starts a biometric unlock.
    unlockWithTouchID();
}

void QuickAccessModel::panelHidden() {
    // An empty password needs no wipe and no changed().
    if (password_.isEmpty()) return;
    wipePassword();
    emit changed();
}

void QuickAccessModel::sessionStateChanged() {
    if (showsSearch()) {
        wipePassword();
        unlockError_.reset();
        // The session fills its index right after announcing the state, within the same call: the first result is
        // picked once that is done.
        pendingSelection_ = services_.scheduler.callAfter(0, [this] {
            selectFirstResult();
            emit changed();
        });
    } else {
        // Leaving the unlocked state drops the selection, since results() is empty then.
        selected_.reset();
    }
    emit changed();
}

void QuickAccessModel::sessionBusyChanged() {
    // Only the move from busy to idle after an unlock started here counts; any other busy change
    // just refreshes.
    if (!services_.session.busy() && unlockInFlight_) {
        unlockInFlight_ = false;
        if (!showsSearch()) {
            // Falls back to a fixed message when the session left no error. On success
            // showsSearch() is true, and sessionStateChanged has done the wiping.
            unlockError_ = services_.session.lastError().value_or(QStringLiteral("The vault could not be unlocked."));
            emit changed();
            emit passwordRejected();
            return;
        }
    }
    emit changed();
}

// MARK: Helpers

void QuickAccessModel::selectFirstResult() {
    // Picks the top-ranked result, or none for an empty list. It emits nothing, so callers emit
    // changed() themselves.
    const std::vector<ItemOverview> found = results();
    if (found.empty()) {
        selected_.reset();
    } else {
        selected_ = found.front().id();
    }
}

void QuickAccessModel::confirmCopy(QString title) {
    copiedTitle_ = std::move(title);
    emit changed();
    // The handle is kept in pendingHide_ so that the next showing can cancel the hide.
    pendingHide_ = services_.scheduler.callAfter(closeDelay, [this] { services_.controller.hide(); });
}

void QuickAccessModel::showProblem(QString text) {
    // Every problem lands here, copy failures included, and only the next showing clears it. A
    // later successful copy leaves it in place, so the footer still shows the error.
    typeError_ = std::move(text);
    emit changed();
}

void QuickAccessModel::wipePassword() {
    // Overwrites the characters this model holds before letting them go (a copy the field still shares is detached
    // by fill() and left to the field, which empties itself on the same change).
    if (password_.isDetached()) password_.fill(QChar(0));
    password_.clear();
}

}  // namespace drovane
