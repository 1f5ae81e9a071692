#include "Settings/SyncMethodForm.h"

#include <QPointer>
#include <memory>

#include "Sync/SyncCoordinator.h"

namespace drovane {

SyncMethodForm::SyncMethodForm(SyncCoordinator& sync, QObject* parent) : QObject(parent), sync_(sync) {
    // The stored method and its credential decide what Save and the credential field say.
    connect(&sync_, &SyncCoordinator::configChanged, this, &SyncMethodForm::changed);
    // "Saved." is about the method stored; once a sync with it fails it would read as all being well.
    connect(&sync_, &SyncCoordinator::statusChanged, this, [this] {
        if (message_ == savedText && sync_.status().kind == SyncCoordinator::Status::Kind::error) {
            message_.reset();
            emit changed();
        }
    });
}

SyncMethodForm::~SyncMethodForm() { draft_.forgetSecret(); }

void SyncMethodForm::edited() {
    // What Test or Save said was about the settings before this change.
    message_.reset();
    emit changed();
}

void SyncMethodForm::reload() {
    draft_.forgetSecret();
    draft_ = RemoteDraft(sync_.config());
    emit changed();
}

void SyncMethodForm::forget() {
    message_.reset();
    reload();
}

bool SyncMethodForm::canTest() const {
    return draft_.isComplete() && draft_.backend != RemoteDraft::Backend::off && !testing_;
}

bool SyncMethodForm::canSave() const {
    return draft_.isComplete() && !saving_ && draft_ != RemoteDraft(sync_.config());
}

bool SyncMethodForm::secretSaved() const { return sync_.hasSecret(draft_.commit()); }

void SyncMethodForm::test() {
    if (!canTest()) return;
    testing_ = true;
    emit changed();
    QPointer<SyncMethodForm> form(this);
    const RemoteSecret secret{draft_.secret};  // the synchroniser keeps a copy of its own for the test
    sync_.test(draft_.commit(), secret.text, [form](QString text, bool passed) {
        if (!form) return;
        form->testing_ = false;
        form->setMessage(std::move(text), !passed);
    });
}

void SyncMethodForm::save() {
    if (!canSave()) return;
    saving_ = true;
    emit changed();
    // The credential that goes with this method is the one typed when Save was pressed: the one the check tried.
    const RemoteConfig config = draft_.commit();
    auto secret = std::make_shared<const RemoteSecret>(RemoteSecret{draft_.secret});
    if (config.kind() != RemoteConfig::Kind::webdav && config.kind() != RemoteConfig::Kind::s3)
        return finishSave(config, *secret);
    QPointer<SyncMethodForm> form(this);
    sync_.check(config, secret->text, [form, config, secret](Outcome<QString> outcome) {
        if (!form) return;
        try {
            outcome.value();
        } catch (const std::exception& error) {
            form->saving_ = false;
            return form->setMessage(SyncCoordinator::describe(error, config), true);
        }
        form->finishSave(config, *secret);
    });
}

void SyncMethodForm::finishSave(const RemoteConfig& config, const RemoteSecret& secret) {
    try {
        sync_.apply(config, secret.text, true);
        draft_.forgetSecret();
        message_ = savedText;
        messageIsFailure_ = false;
    } catch (const std::exception& error) {
        message_ = SyncCoordinator::describe(error, config);
        messageIsFailure_ = true;
    }
    saving_ = false;
    emit changed();
}

void SyncMethodForm::setMessage(QString text, bool failure) {
    message_ = std::move(text);
    messageIsFailure_ = failure;
    emit changed();
}

}  // namespace drovane
