/*
 * Builds one settings section's form for editing a RemoteDraft: a chooser of sync backends, one
 * row per text field of each backend, and a note. Every row is created at once and recorded in
 * rows_ with its backend and a pointer to the draft member it edits. refresh shows only the
 * current backend's rows and copies the draft's values into their fields. Typing writes straight
 * into the draft and emits edited; choosing a backend or a folder changes the draft, then
 * refreshes. Secret fields are SecretFields, and temporary copies of the secret are wiped.
 */
#include "UI/Settings/RemoteDraftFields.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include "Session/PasswordBytes.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/FieldFocusRing.h"
#include "UI/Inputs/PlainField.h"
#include "UI/Inputs/SecretField.h"
#include "UI/Settings/LabelledRow.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

using Backend = RemoteDraft::Backend;

// The trailing return covers a value outside the enum.
Codicon icon(Backend backend) {
    switch (backend) {
        case Backend::off:
            return Codicon::circleSlash;
        case Backend::folder:
            return Codicon::folder;
        case Backend::github:
            return Codicon::github;
        case Backend::git:
            return Codicon::gitMerge;
        case Backend::webdav:
            return Codicon::server;
        case Backend::s3:
            return Codicon::cloud;
    }
    return Codicon::circleSlash;
}

QString noteText(Backend backend) {
    switch (backend) {
        case Backend::off:
            return QStringLiteral("The vault stays on this computer only.");
        case Backend::folder:
            return QStringLiteral("Any synced folder works: Syncthing, Dropbox, a network share.");
        case Backend::github:
            return QStringLiteral(
                "github.com \u2192 Settings \u2192 Developer settings \u2192 Fine-grained tokens. Limit it to this "
                "repository with Contents: Read and write. Stored encrypted in the vault, never synced.");
        case Backend::git:
            return QStringLiteral(
                "Uses the git and SSH keys already set up on this computer. If the key has a passphrase, add it to "
                "the agent once: ssh-add. Use a private repository.");
        case Backend::webdav:
            return QStringLiteral(
                "Use an app password, not your account password. The folder must exist or be creatable. The server "
                "must be reached over https.");
        case Backend::s3:
            return QStringLiteral(
                "Create a key limited to this bucket. Drovane checks that the service protects against overwriting "
                "changes from another device and refuses services that do not.");
    }
    return {};
}

QString fromDraft(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The object is the section's child. The order of the addText calls is the order of the rows,
// after the chooser and before the note.
RemoteDraftFields::RemoteDraftFields(RemoteDraft& draft, bool allowOff, SettingsSection& section)
    : QObject(&section), draft_(draft), section_(section) {
    addChooser(allowOff);

    // Built before the folder row so that it can sit after the Folder field.
    choose_ = new PillButton(QStringLiteral("Choose"), Codicon::folderOpened, PillKind::secondary, true);
    connect(choose_, &QAbstractButton::clicked, this, &RemoteDraftFields::choose);
    addText(Backend::folder, QStringLiteral("Folder"), &RemoteDraft::folderPath, QStringLiteral("~/Sync/Drovane"),
            false, choose_);

    addText(Backend::github, QStringLiteral("Owner"), &RemoteDraft::owner, QStringLiteral("github username or org"));
    addText(Backend::github, QStringLiteral("Repository"), &RemoteDraft::repo,
            QStringLiteral("private repository name"));
    // GitHub and git both edit RemoteDraft::branch, and prefix is shared with S3 too, so switching
    // between them keeps what was typed.
    addText(Backend::github, QStringLiteral("Branch"), &RemoteDraft::branch);
    addText(Backend::github, QStringLiteral("Folder in repository (optional)"), &RemoteDraft::prefix);
    // The token, the WebDAV password and the S3 secret key all edit RemoteDraft::secret, so the
    // draft holds one secret whichever backend is chosen.
    addText(Backend::github, QStringLiteral("Fine-grained token"), &RemoteDraft::secret,
            QStringLiteral("github_pat_\u2026"), true);

    addText(Backend::git, QStringLiteral("Repository address"), &RemoteDraft::gitURL,
            QStringLiteral("git@github.com:you/vault.git"));
    addText(Backend::git, QStringLiteral("Branch"), &RemoteDraft::branch);
    addText(Backend::git, QStringLiteral("Folder in repository (optional)"), &RemoteDraft::prefix);

    addText(Backend::webdav, QStringLiteral("Folder address"), &RemoteDraft::davURL,
            QStringLiteral("https://cloud.example.com/remote.php/dav/files/you/Drovane"));
    addText(Backend::webdav, QStringLiteral("Username"), &RemoteDraft::davUser);
    addText(Backend::webdav, QStringLiteral("Password"), &RemoteDraft::secret, QStringLiteral("app password"), true);

    addText(Backend::s3, QStringLiteral("Endpoint"), &RemoteDraft::s3Endpoint,
            QStringLiteral("https://s3.eu-central-1.amazonaws.com"));
    addText(Backend::s3, QStringLiteral("Region"), &RemoteDraft::s3Region,
            QStringLiteral("us-east-1; \"auto\" for Cloudflare R2"));
    addText(Backend::s3, QStringLiteral("Bucket"), &RemoteDraft::s3Bucket);
    addText(Backend::s3, QStringLiteral("Folder in bucket (optional)"), &RemoteDraft::prefix);
    addText(Backend::s3, QStringLiteral("Access key ID"), &RemoteDraft::s3AccessKey);
    addText(Backend::s3, QStringLiteral("Secret access key"), &RemoteDraft::secret, QStringLiteral("secret key"), true);

    addNote();
    // The first refresh hides every row of the other backends and fills the fields.
    refresh();
}

void RemoteDraftFields::addChooser(bool allowOff) {
    std::vector<Dropdown::Option> options;
    for (Backend backend : RemoteDraft::allBackends) {
        // Off is offered only when the caller allows it.
        if (backend == Backend::off && !allowOff) continue;
        options.push_back({QString::fromUtf8(RemoteDraft::rawValue(backend)), RemoteDraft::title(backend),
                           icon(backend), RemoteDraft::subtitle(backend)});
    }
    // Starts on the draft's backend; each option carries the backend's raw value as its data.
    chooser_ =
        new Dropdown(QString::fromUtf8(RemoteDraft::rawValue(draft_.backend)), std::move(options), chooserMinWidth);
    connect(chooser_, &Dropdown::selectionChanged, this, [this](const QVariant& selection) {
        // An unknown name, or a reselection of the current backend, changes nothing and emits
        // nothing.
        const std::optional<Backend> chosen = RemoteDraft::backendNamed(selection.toString().toStdString());
        if (!chosen || *chosen == draft_.backend) return;
        draft_.backend = *chosen;
        refresh();
        emit edited();
    });
    chooserRow_ = new LabelledRow(QStringLiteral("Sync method"), chooser_);
    section_.addRow(chooserRow_);
}

void RemoteDraftFields::addText(Backend backend, const QString& label, std::string RemoteDraft::*text,
                                const QString& placeholder, bool secret, QWidget* after) {
    auto* field = secret ? new SecretField : new QLineEdit;
    PlainField::apply(field);
    FieldFocusRing::attach(field);
    field->setAccessibleName(label);
    if (secret) field->setEchoMode(QLineEdit::Password);
    QWidget* row = after ? new LabelledRow(label, field, {after}) : new LabelledRow(label, field);
    section_.addRow(row);
    rows_.push_back({backend, row, field, label, text, placeholder, secret});
    // The lambda captures the index, not a reference into rows_, because later push_back calls may
    // move the rows.
    const size_t index = rows_.size() - 1;
    // textEdited fires only for the user's edits, not for setText, so refresh filling a field
    // writes nothing back.
    connect(field, &QLineEdit::textEdited, this, [this, index](const QString& typed) { write(rows_[index], typed); });
}

void RemoteDraftFields::addNote() {
    note_ = new QLabel;
    note_->setWordWrap(true);
    Theme::setTextColor(note_, &Theme::secondary);
    // The note label is its own row, so the section can handle it like any other row.
    noteRow_ = note_;
    section_.addRow(noteRow_);
}

void RemoteDraftFields::write(const TextRow& row, const QString& text) {
    // The draft first forgets its old secret, then stores the typed text as UTF-8 bytes.
    if (row.secret) {
        draft_.forgetSecret();
        draft_.secret = secretUtf8(text);
        row.field->setPlaceholderText(placeholder(row));
    } else {
        // Other fields write through the member pointer; for example, the Owner row sets
        // draft_.owner.
        draft_.*row.text = text.toStdString();
    }
    emit edited();
}

QString RemoteDraftFields::placeholder(const TextRow& row) const {
    // Example: with a secret saved, an empty token field shows savedSecretPlaceholder instead of
    // "github_pat_…".
    return row.secret && secretSaved_ ? savedSecretPlaceholder : row.placeholder;
}

void RemoteDraftFields::refresh() {
    chooser_->setSelection(QString::fromUtf8(RemoteDraft::rawValue(draft_.backend)));
    for (const TextRow& row : rows_) {
        if (row.secret) {
            refreshSecret(row);
        } else {
            const QString text = fromDraft(draft_.*row.text);
            if (row.field->text() != text) row.field->setText(text);  // keeps the cursor of the field being typed in
        }
        row.field->setPlaceholderText(placeholder(row));
        // A row is visible only while its backend is the chosen one.
        section_.setRowVisible(row.row, row.backend == draft_.backend);
    }
    note_->setText(noteText(draft_.backend));
    // Off has no fields: its one sentence stands at the body size, the help notes under fields are smaller.
    note_->setFont(draft_.backend == Backend::off ? Theme::body() : Theme::caption());
}

void RemoteDraftFields::refreshSecret(const TextRow& row) {
    auto* field = static_cast<SecretField*>(row.field);
    // Secret fields of other backends, and every secret field while the draft holds no secret, are
    // wiped if they hold text.
    if (row.backend != draft_.backend || draft_.secret.empty()) {
        if (!field->text().isEmpty()) field->wipe();
        return;
    }
    QString text = fromDraft(draft_.secret);
    // The field is rewritten only when its text differs, and its old contents are wiped first.
    if (field->text() != text) {
        field->wipe();
        field->setText(text);
    }
    wipe(text);  // the field keeps its own reference
}

void RemoteDraftFields::setSecretSaved(bool saved) {
    // Nothing to do when unchanged; otherwise every row's placeholder is set again.
    if (saved == secretSaved_) return;
    secretSaved_ = saved;
    for (const TextRow& row : rows_) row.field->setPlaceholderText(placeholder(row));
}

QLineEdit* RemoteDraftFields::field(const QString& label) const {
    // Searches only the current backend's rows, so "Branch" finds the GitHub field or the git
    // field depending on the choice; null when nothing matches.
    for (const TextRow& row : rows_)
        if (row.backend == draft_.backend && row.label == label) return row.field;
    return nullptr;
}

QStringList RemoteDraftFields::shownLabels() const {
    // "Sync method" comes first, then the current backend's labels in row order.
    QStringList labels{QStringLiteral("Sync method")};
    for (const TextRow& row : rows_)
        if (row.backend == draft_.backend) labels << row.label;
    return labels;
}

// The platform's folder panel, window-modal over the form's window; a cancelled panel changes nothing.
void RemoteDraftFields::choose() {
    auto* panel = new QFileDialog(chooser_->window(), QStringLiteral("Choose a Folder"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Use folder"));
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (folder.isEmpty()) return;
        // The chosen folder replaces the draft's path; refresh then shows it in the Folder field.
        draft_.folderPath = folder.toStdString();
        refresh();
        emit edited();
    });
    panel->open();
}

}  // namespace drovane
