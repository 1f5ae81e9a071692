#pragma once
// The part of a form in which the user describes one sync method: the "Sync method" chooser, then the fields of the
// chosen kind with their placeholders and a help note. It edits a RemoteDraft that belongs to the view embedding it
// and never commits, tests or saves anything itself.
//
// Its rows go into the embedder's SettingsSection; every kind's rows exist and only those of draft.backend show.
// Every edit writes into the draft at once (nothing trimmed or checked) and emits `edited`; a view that changes the
// draft itself calls refresh(). Fields shared between kinds (branch, prefix) show the same draft text under each
// kind. The credential field is masked and shows only what was typed into this draft: with `secretSaved` its empty
// placeholder says that the stored credential stays in force. The kinds share the draft's one secret, but only the
// credential field on show holds it: the others, and that one once the draft's secret is emptied, are wiped
// (SecretField), and the copies made on the way into the draft are overwritten. Main thread only.

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "Settings/RemoteDraft.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace drovane {

class Dropdown;
class PillButton;
class SettingsSection;

class RemoteDraftFields : public QObject {
    Q_OBJECT
  public:
    static constexpr double chooserMinWidth = 220;
    static inline const QString savedSecretPlaceholder =
        QStringLiteral("saved (encrypted in the vault); type to replace");

    // Adds the rows to `section` (and is owned by it). `draft` must outlive it; with `allowOff` false the chooser
    // has no row for off.
    RemoteDraftFields(RemoteDraft& draft, bool allowOff, SettingsSection& section);

    // Shows what the draft holds now: the chooser, the kind's rows and the fields' text.
    void refresh();
    void setSecretSaved(bool saved);
    bool secretSaved() const { return secretSaved_; }

    // The parts, for the embedder and for tests.
    Dropdown* chooser() const { return chooser_; }
    // The text field labelled `label` among the rows of the current kind (the credential field included), or null.
    QLineEdit* field(const QString& label) const;
    QLabel* note() const { return note_; }
    PillButton* chooseButton() const { return choose_; }
    // The labels of the rows shown, top to bottom (the chooser's "Sync method" first).
    QStringList shownLabels() const;

  signals:
    void edited();

  private:
    struct TextRow {
        RemoteDraft::Backend backend;
        QWidget* row;
        QLineEdit* field;  // a SecretField for the credential
        QString label;
        std::string RemoteDraft::*text;
        QString placeholder;
        bool secret;
    };
    void addChooser(bool allowOff);
    void addText(RemoteDraft::Backend backend, const QString& label, std::string RemoteDraft::*text,
                 const QString& placeholder = {}, bool secret = false, QWidget* after = nullptr);
    void addNote();
    void choose();
    void write(const TextRow& row, const QString& text);
    // Shows the draft's secret in the credential field `row` when it is on show, and empties it otherwise.
    void refreshSecret(const TextRow& row);
    QString placeholder(const TextRow& row) const;

    RemoteDraft& draft_;
    SettingsSection& section_;
    bool secretSaved_ = false;
    Dropdown* chooser_ = nullptr;
    QWidget* chooserRow_ = nullptr;
    PillButton* choose_ = nullptr;
    QWidget* noteRow_ = nullptr;
    QLabel* note_ = nullptr;
    std::vector<TextRow> rows_;
};

}  // namespace drovane
