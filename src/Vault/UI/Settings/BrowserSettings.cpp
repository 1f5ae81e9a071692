/*
 * Builds the Browsers settings page from two sections: connections, with a row for each supported
 * browser, and the extension's folders. The page owns a BrowserConnections built from the given
 * services; its changed signal drives showConnections, which lays out rows, bridge status and
 * message. refresh asks the connections to read again and fills the extension section; it runs at
 * construction and on every show. Copy and open requests from folder rows report back through the
 * connections' message.
 */
#include "UI/Settings/BrowserSettings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <algorithm>

#include "Settings/ExtensionFolders.h"
#include "UI/Settings/BrowserRow.h"
#include "UI/Settings/ExtensionFolderRow.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Settings/StatusLine.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

// A wrapped caption in the secondary colour, for the page's explanatory lines and message.
QLabel* secondaryText(const QString& text = QString()) {
    auto* label = new QLabel(text);
    label->setFont(Theme::caption());
    label->setWordWrap(true);
    Theme::setTextColor(label, &Theme::secondary);
    return label;
}

}  // namespace

// connections_ is declared after services_, so it is built from the services already moved in.
BrowserSettings::BrowserSettings(Services services, QWidget* parent)
    : SettingsPage(height, parent),
      services_(std::move(services)),
      connections_(services_.installation, services_.bridgeRunning, services_.servedBrowsers),
      connectionSection_(new SettingsSection(QStringLiteral("Connection"))),
      noBrowser_(secondaryText(QString::fromUtf8(BrowserConnections::noBrowserText))),
      bridgeStatus_(new StatusLine),
      message_(secondaryText()),
      extensionSection_(new SettingsSection(QStringLiteral("Extension"))),
      folderRows_{new ExtensionFolderRow, new ExtensionFolderRow},
      extensionText_(secondaryText()) {
    // Every supported browser gets a row; showConnections hides the ones not installed.
    for (BrowserConnections::Browser browser : NativeMessagingInstaller::allBrowsers) {
        auto* row = new BrowserRow(connections_, browser);
        rows_[browser] = row;
        connectionSection_->addRow(row);
    }
    connectionSection_->addRow(noBrowser_);
    connectionSection_->addRow(bridgeStatus_);
    connectionSection_->addRow(message_);
    for (ExtensionFolderRow* row : folderRows_) {
        connect(row, &ExtensionFolderRow::copyRequested, this, &BrowserSettings::copyPath);
        connect(row, &ExtensionFolderRow::openRequested, this, &BrowserSettings::open);
        extensionSection_->addRow(row);
    }
    extensionSection_->addRow(extensionText_);
    addSection(connectionSection_);
    addSection(extensionSection_);
    // Connected before refresh, so the first read already fills the rows.
    connect(&connections_, &BrowserConnections::changed, this, &BrowserSettings::showConnections);
    refresh();
    // Its rules' height leaves a large empty canvas under the sections.
    fitToSections();
}

void BrowserSettings::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    refresh();
}

void BrowserSettings::refresh() {
    connections_.refresh();  // shows the connections through `changed`
    showExtension();
}

void BrowserSettings::showConnections() {
    // A row shows only when its browser is in the installed list; with none, the no-browser text
    // shows instead.
    const std::vector<BrowserConnections::Browser> installed = connections_.browsers();
    for (auto& [browser, row] : rows_) {
        row->refresh();
        connectionSection_->setRowVisible(row,
                                          std::find(installed.begin(), installed.end(), browser) != installed.end());
    }
    connectionSection_->setRowVisible(noBrowser_, installed.empty());
    const BrowserConnections::BridgeState bridge = connections_.bridgeState();
    const bool listening = bridge == BrowserConnections::BridgeState::listening;
    bridgeStatus_->setStatus(listening ? Codicon::radioTower : Codicon::error, BrowserConnections::bridgeText(bridge),
                             listening ? &Theme::green : &Theme::red);
    // An absent message both empties the text and hides its row.
    message_->setText(connections_.message().value_or(QString()));
    connectionSection_->setRowVisible(message_, connections_.message().has_value());
}

void BrowserSettings::showExtension() {
    const std::vector<ExtensionFolders::Folder> folders =
        ExtensionFolders::folders(services_.extensionFolder ? services_.extensionFolder() : std::nullopt);
    // The rows are two; rows past the number of folders found stay hidden, and folders past two
    // get no row.
    for (size_t index = 0; index < folderRows_.size(); ++index) {
        if (index < folders.size()) folderRows_[index]->setFolder(folders[index].title, folders[index].path);
        extensionSection_->setRowVisible(folderRows_[index], index < folders.size());
    }
    extensionText_->setText(folders.empty() ? ExtensionFolders::missingText() : ExtensionFolders::loadHelp());
}

void BrowserSettings::copyPath(const std::filesystem::path& path) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(path.string()));
    // The message goes through the connections, so its changed signal redraws it like any other
    // result.
    connections_.setMessage(ExtensionFolders::copiedText());
}

void BrowserSettings::open(const std::filesystem::path& path) {
    // A missing service and a failed open both put the failure message in place.
    if (!services_.openFolder || !services_.openFolder(path))
        connections_.setMessage(ExtensionFolders::openFailedText(path));
}

// Clearing the message hides its row on the next changed signal.
void BrowserSettings::forgetViewState() { connections_.setMessage(std::nullopt); }

}  // namespace drovane
