/*
 * Builds the Vault settings page from four sections of labelled rows and keeps its changing values
 * in step with the session. The constructor builds the sections in page order, then ties five
 * session signals to refresh. refresh reads the page height, the folder path, the item count text
 * and whether export is enabled straight from the session, so it does not matter which signal
 * fired. The buttons only hand work on: opening the folder or the notices file goes to the `open`
 * service, the welcome replay to the session and `openMainWindow`, and export to ItemExportFlow.
 */
#include "UI/Settings/VaultSettings.h"

#include <QLabel>

#include "Session/VaultSession.h"
#include "Settings/VaultPageRules.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Main/WorkspaceManager.h"
#include "UI/Settings/ItemExportFlow.h"
#include "UI/Settings/LabelledRow.h"
#include "UI/Settings/PathField.h"
#include "UI/Settings/SettingsNote.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

// Every button on the page is made here, so they all share the secondary kind and the same last
// constructor argument, true.
PillButton* secondaryPill(const QString& title, Codicon icon) {
    return new PillButton(title, icon, PillKind::secondary, true);
}

// A row whose label is an explanatory note and whose control is `button`.
QWidget* noteRow(const QString& note, QWidget* button) {
    auto* row = new LabelledRow(note, button);
    SettingsNote::style(row->label());
    row->letLabelTakeTheRoom();
    return row;
}

// A read-only value that can be selected with the mouse and copied but not edited, such as the
// version.
QLabel* value(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Theme::body());
    Theme::setTextColor(label, &Theme::secondary);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// The base is given its height from `services` before it is moved into services_; the base is
// built before any member, so services.session is still whole there.
VaultSettings::VaultSettings(Services services, QWidget* parent)
    : SettingsPage(VaultPageRules::pageHeight(services.session.workspaces().size()), parent),
      services_(std::move(services)) {
    VaultSession& session = services_.session;
    workspaces_ = new WorkspaceManager(session);
    addSection(workspaces_);
    addSection(locationSection());
    addSection(welcomeSection());
    addSection(aboutSection());
    // Made after the sections, so exportFlow_ is still null while aboutSection runs.
    exportFlow_ = new ItemExportFlow(session, services_.reveal, this);

    // Any of these changes can alter the workspace count, the path, the item count or the session
    // state, and refresh rereads all of them.
    for (auto signal : {&VaultSession::workspacesChanged, &VaultSession::activeWorkspaceIDChanged,
                        &VaultSession::itemsChanged, &VaultSession::corruptIDsChanged, &VaultSession::stateChanged})
        connect(&session, signal, this, &VaultSettings::refresh);
    // Fills in the values the sections leave empty, such as the item count and the folder path.
    refresh();
}

QWidget* VaultSettings::locationSection() {
    auto* section = new SettingsSection(QStringLiteral("Location"));
    folder_ = new PathField;
    section->addRow(new LabelledRow(QStringLiteral("Folder"), folder_));
    openFolder_ = secondaryPill(QStringLiteral("Open in File Manager"), Codicon::folderOpened);
    // The vault's location is read at click time, so the folder opened is the one the session has
    // then.
    connect(openFolder_, &PillButton::clicked, this, [this] { services_.open(services_.session.vaultURL()); });
    section->addRow(
        noteRow(QStringLiteral("Everything in this folder is encrypted. Copying it is a backup."), openFolder_));
    return section;
}

QWidget* VaultSettings::welcomeSection() {
    auto* section = new SettingsSection(QStringLiteral("Welcome"));
    play_ = secondaryPill(QStringLiteral("Play"), Codicon::sparkle);
    connect(play_, &PillButton::clicked, this, &VaultSettings::play);
    section->addRow(noteRow(QStringLiteral("The short intro shown the first time Drovane opens."), play_));
    return section;
}

QWidget* VaultSettings::aboutSection() {
    auto* section = new SettingsSection(QStringLiteral("About"));
    version_ = value(services_.version);
    section->addRow(new LabelledRow(QStringLiteral("Version"), version_));
    itemCount_ = value(QString());
    section->addRow(new LabelledRow(QStringLiteral("Items"), itemCount_));
    export_ = secondaryPill(ItemExportFlow::exportButtonText, Codicon::save);
    // Captures `this` rather than exportFlow_, because that pointer is only set after this section
    // is built; it is read when the button is clicked.
    connect(export_, &PillButton::clicked, this, [this] { exportFlow_->run(); });
    section->addRow(noteRow(QStringLiteral("All items of this workspace as a JSON file, not encrypted."), export_));
    licenses_ = secondaryPill(QStringLiteral("Licenses"), Codicon::note);
    connect(licenses_, &PillButton::clicked, this, &VaultSettings::openNotices);
    section->addRow(new LabelledRow(QStringLiteral("Open source"), licenses_));
    return section;
}

void VaultSettings::refresh() {
    const VaultSession& session = services_.session;
    // Recomputed each time, so the page grows and shrinks as workspaces are added and removed.
    setPageHeight(VaultPageRules::pageHeight(session.workspaces().size()));
    folder_->setPath(QString::fromStdString(session.vaultURL().string()));
    itemCount_->setText(VaultPageRules::itemCountText(session.state(), session.itemCount()));
    // The item count text and the export button both follow the session state, so both are
    // refreshed on stateChanged.
    export_->setEnabled(VaultPageRules::canExport(session.state()));
}

// The main window serves the request when it is shown, also when this call is what makes it.
void VaultSettings::play() {
    // The flag is set first, so the request is waiting when the main window shows, even when
    // openMainWindow is empty and the window shows later.
    services_.session.setWelcomeRequested(true);
    if (services_.openMainWindow) services_.openMainWindow();
}

void VaultSettings::openNotices() {
    // The error_code overload of exists does not throw; an error counts as absent, and then
    // nothing opens. An empty path is skipped before the filesystem is asked.
    std::error_code error;
    if (!services_.noticesFile.empty() && std::filesystem::exists(services_.noticesFile, error))
        services_.open(services_.noticesFile);
}

}  // namespace drovane
