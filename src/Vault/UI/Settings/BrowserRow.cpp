/*
 * Shows one browser's connection row: its name, a word-wrapped status in the state's colour, and a
 * fixed-width block of buttons. refresh reads the state from BrowserConnections and picks which
 * buttons show; the buttons call back into the same BrowserConnections for this row's browser.
 */
#include "UI/Settings/BrowserRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

// Connected is green, stale orange, a missing host or unreadable manifest red; installed and
// missing fall through to the secondary colour below.
QColor stateColor(BrowserConnections::ManifestState state) {
    switch (state) {
        case BrowserConnections::ManifestState::connected:
            return Theme::green();
        case BrowserConnections::ManifestState::stale:
            return Theme::orange();
        case BrowserConnections::ManifestState::hostMissing:
        case BrowserConnections::ManifestState::unreadable:
            return Theme::red();
        case BrowserConnections::ManifestState::installed:
        case BrowserConnections::ManifestState::missing:
            break;
    }
    return Theme::secondary();
}

}  // namespace

BrowserRow::BrowserRow(BrowserConnections& connections, BrowserConnections::Browser browser, QWidget* parent)
    : QWidget(parent),
      connections_(connections),
      browser_(browser),
      status_(new QLabel),
      install_(new PillButton(QStringLiteral("Install"), Codicon::plug, PillKind::primary, true)),
      remove_(new IconButton(Codicon::trash, BrowserConnections::removeHelp(browser), PillKind::danger, 24)),
      reinstall_(new PillButton(QStringLiteral("Reinstall"), Codicon::refresh, PillKind::secondary, true)) {
    // Named with the browser, as the remove button is, so the rows' buttons are told apart by assistive technology.
    const QString connection = BrowserConnections::displayName(browser) + QStringLiteral(" connection");
    // Each name carries the browser's name, so two rows' Install buttons are not heard alike.
    install_->setAccessibleName(QStringLiteral("Install ") + connection);
    reinstall_->setAccessibleName(QStringLiteral("Reinstall ") + connection);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(BrowserConnections::displayName(browser));
    name->setFont(Theme::body());
    names->addWidget(name);
    status_->setFont(Theme::caption());
    status_->setWordWrap(true);  // what is wrong with a connection takes a sentence
    names->addWidget(status_);
    // Stretch 1 gives the names all the width the buttons leave.
    layout->addLayout(names, 1);

    auto* buttons = new QWidget;
    // The fixed width keeps the buttons in one column across every row, whichever of them show.
    buttons->setFixedWidth(buttonsWidth);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(8);
    // The stretch pushes the visible buttons to the trailing side.
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(install_);
    buttonsLayout->addWidget(remove_);
    buttonsLayout->addWidget(reinstall_);
    layout->addWidget(buttons, 0, Qt::AlignVCenter);

    connect(install_, &PillButton::clicked, this, [this] { connections_.install(browser_); });
    // Reinstall calls the same install as Install; only the label and visibility differ.
    connect(reinstall_, &PillButton::clicked, this, [this] { connections_.install(browser_); });
    connect(remove_, &IconButton::clicked, this, [this] { connections_.remove(browser_); });
    // Run once here so a new row shows its state before any change is reported.
    refresh();
}

void BrowserRow::refresh() {
    const BrowserConnections::ManifestState state = connections_.state(browser_);
    status_->setText(BrowserConnections::statusText(state));
    // The colour is given as a function of the state captured by value, so each refresh sets a new
    // function for the current state.
    Theme::setTextColor(status_, [state] { return stateColor(state); });
    // Only a missing manifest offers Install; every other state, failures included, offers remove
    // and Reinstall.
    const bool missing = state == BrowserConnections::ManifestState::missing;
    install_->setVisible(missing);
    remove_->setVisible(!missing);
    reinstall_->setVisible(!missing);
}

}  // namespace drovane
