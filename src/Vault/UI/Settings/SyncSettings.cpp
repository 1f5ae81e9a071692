/*
 * Builds the sync page from three sections: the sync method's fields, the controls (test, save,
 * sync now, status, notice, message), and a choice of what to sync, one switch per category. A
 * single refresh brings all of them into step and sets the page height. It runs on each change
 * signal of the form, the coordinator and the session, and on a palette change. Field edits go to
 * the form, and the buttons call its test and save. The category section is rebuilt whenever the
 * session's categories change.
 */
#include "UI/Settings/SyncSettings.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QShowEvent>
#include <algorithm>

#include "Main/RelativeTime.h"
#include "Session/VaultSession.h"
#include "Settings/SyncMethodForm.h"
#include "Settings/SyncPageRules.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/UnappliedItemsText.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryTile.h"
#include "UI/Icons/Icon.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Settings/RemoteDraftFields.h"
#include "UI/Settings/SettingsNote.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

using Look = SyncPageRules::StatusLine::Look;

// Each status look has its own glyph; the return after the switch is reached only for a value
// outside the enumerators.
Codicon statusGlyph(Look look) {
    switch (look) {
        case Look::off:
            return Codicon::circleSlash;
        case Look::synced:
            return Codicon::passFilled;
        case Look::saved:
            return Codicon::info;
        case Look::syncing:
            return Codicon::sync;
        case Look::waiting:
            return Codicon::history;
        case Look::error:
            return Codicon::warning;
    }
    return Codicon::info;
}

// Only synced, syncing and error get a colour of their own; the quiet looks share the secondary
// text colour.
QColor statusColour(Look look) {
    switch (look) {
        case Look::synced:
            return Theme::green();
        case Look::syncing:
            return Theme::accentColor();
        case Look::error:
            return Theme::red();
        case Look::off:
        case Look::saved:
        case Look::waiting:
            return Theme::secondary();
    }
    return Theme::secondary();
}

// A toggle row: an optional leading tile, the label, and the switch at the trailing edge.
QWidget* toggleRow(QWidget* leading, const QString& text, SettingsSwitch* toggle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (leading) layout->addWidget(leading, 0, Qt::AlignVCenter);
    // The label elides instead of wrapping, so a long category name stays on one line and the
    // switch stays at the row's edge.
    auto* label = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(Theme::body());
    label->setText(text);
    layout->addWidget(label, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    row->setMinimumHeight(24);
    return row;
}

}  // namespace

// The base starts at the height the rules give for a page with no method, sync off, no categories
// and no overrides; the refresh at the end of construction sets the real height.
SyncSettings::SyncSettings(VaultSession& session, SyncCoordinator& sync, std::function<Timestamp()> now,
                           QWidget* parent)
    : SettingsPage(SyncPageRules::pageHeight(RemoteDraft::Backend::off, false, 0, false), parent),
      session_(session),
      sync_(sync),
      now_(std::move(now)),
      form_(new SyncMethodForm(sync, this)) {
    // Reloaded before the sections are built, because makeMethodSection builds the fields on the
    // form's draft.
    form_->reload();
    addSection(makeMethodSection());
    addSection(makeControlsSection());
    // Built after the other two, so the what-to-sync section is added last.
    rebuildWhatToSync();

    connect(form_, &SyncMethodForm::changed, this, &SyncSettings::refresh);
    // fields_ exists only once makeMethodSection has run, so this connection must follow it.
    connect(fields_, &RemoteDraftFields::edited, form_, &SyncMethodForm::edited);
    // All six signals share one connection to refresh; any change of the coordinator's state
    // redraws the whole page.
    for (auto change : {&SyncCoordinator::statusChanged, &SyncCoordinator::lastSyncAtChanged,
                        &SyncCoordinator::lastReportChanged, &SyncCoordinator::olderCopiesSentChanged,
                        &SyncCoordinator::configChanged, &SyncCoordinator::selectionChanged})
        connect(&sync_, change, this, &SyncSettings::refresh);
    connect(&session_, &VaultSession::stateChanged, this, &SyncSettings::refresh);
    // Rebuild first, so that the switches match the new categories, then refresh sets their
    // checked states and the height.
    connect(&session_, &VaultSession::categoriesChanged, this, [this] {
        rebuildWhatToSync();
        refresh();
    });
    refresh();
}

SettingsSection* SyncSettings::makeMethodSection() {
    auto* section = new SettingsSection(QString());
    method_ = section;
    // The fields add their own rows to this section, over the form's draft.
    fields_ = new RemoteDraftFields(form_->draft(), true, *section);
    return section;
}

SettingsSection* SyncSettings::makeControlsSection() {
    auto* section = new SettingsSection(QString());
    controls_ = section;
    // The first row of the controls, shown only while the vault is not unlocked.
    lockedNote_ = SettingsNote::make(QString());
    lockedNote_->setFont(Theme::body());
    section->addRow(lockedNote_);
    test_ = new PillButton(QStringLiteral("Test"), Codicon::pulse, PillKind::secondary, false);
    test_->setToolTip(QStringLiteral("Check the remote is reachable with these settings"));
    save_ = new PillButton(QStringLiteral("Save"), Codicon::save, PillKind::primary, false);
    syncNow_ = new PillButton(QStringLiteral("Sync now"), Codicon::sync, PillKind::secondary, false);
    connect(test_, &QAbstractButton::clicked, form_, &SyncMethodForm::test);
    connect(save_, &QAbstractButton::clicked, form_, &SyncMethodForm::save);
    connect(syncNow_, &QAbstractButton::clicked, this, [this] { sync_.syncNow(true); });
    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(8);
    buttonsLayout->addWidget(test_);
    buttonsLayout->addWidget(save_);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(syncNow_);
    section->addRow(buttons);
    buttonsRow_ = buttons;

    auto* statusRow = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    // The initial glyph is replaced by refreshStatus, which runs in every refresh.
    statusIcon_ = new Icon(Codicon::circleSlash, 13);
    statusLayout->addWidget(statusIcon_, 0, Qt::AlignVCenter);
    status_ = new QLabel;
    status_->setFont(Theme::caption());
    status_->setWordWrap(true);
    statusLayout->addWidget(status_, 1);
    statusRow->setMinimumHeight(32);
    section->addRow(statusRow);
    statusRow_ = statusRow;

    // What the last sync did that the person should know though nothing failed, whole, under its status.
    noticeRow_ = new QWidget;
    auto* noticeLayout = new QHBoxLayout(noticeRow_);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(8);
    auto* noticeIcon = new Icon(Codicon::info, 13);
    noticeIcon->setColor(LiveColor(&Theme::secondary));
    noticeLayout->addWidget(noticeIcon, 0, Qt::AlignTop);
    notice_ = new QLabel;
    notice_->setFont(Theme::caption());
    notice_->setWordWrap(true);
    // Plain text, so the notice is never read as rich text; it can be selected to copy it.
    notice_->setTextFormat(Qt::PlainText);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::setTextColor(notice_, &Theme::primary);
    noticeLayout->addWidget(notice_, 1);
    section->addRow(noticeRow_);

    messageRow_ = new QWidget;
    auto* messageLayout = new QHBoxLayout(messageRow_);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(8);
    messageIcon_ = new Icon(Codicon::warning, 13);
    messageLayout->addWidget(messageIcon_, 0, Qt::AlignTop);
    message_ = SettingsNote::make(QString());
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLayout->addWidget(message_, 1);
    section->addRow(messageRow_);
    return section;
}

void SyncSettings::rebuildWhatToSync() {
    // The old section is hidden at once, so it stops taking room, and deleted once control is back
    // in the event loop.
    if (whatToSync_) {
        whatToSync_->hide();
        whatToSync_->deleteLater();
    }
    // The switches belonged to the old section; new ones are made below.
    categoryToggles_.clear();
    whatToSync_ = new SettingsSection(QStringLiteral("What to sync on this computer"));

    uncategorized_ = new SettingsSwitch(QStringLiteral("Items without a category"));
    connect(uncategorized_, &QAbstractButton::clicked, this, [this](bool on) {
        // Read, change one field, write back, so the other parts of the selection are kept.
        SyncSelection selection = sync_.selection();
        selection.syncUncategorized = on;
        sync_.updateSelection(selection);
    });
    whatToSync_->addRow(toggleRow(nullptr, QStringLiteral("Items without a category"), uncategorized_));

    for (const CategoryInfo& category : session_.categories()) {
        auto* toggle = new SettingsSwitch(category.name);
        const UUID id = category.id;
        // The id is captured by value, so the handler never holds on to the category in the
        // session's list.
        connect(toggle, &QAbstractButton::clicked, this, [this, id](bool on) { sync_.setSynced(id, on); });
        whatToSync_->addRow(toggleRow(new CategoryTile(category, 16), category.name, toggle));
        // categoryToggles_ keeps the session's category order, which refreshWhatToSync relies on
        // to match them index by index.
        categoryToggles_.push_back(toggle);
    }

    overrides_ = new QLabel;
    overrides_->setFont(Theme::body());
    Theme::setTextColor(overrides_, &Theme::secondary);
    reset_ = new PillButton(QStringLiteral("Reset"), Codicon::debugRestart, PillKind::secondary, true);
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        SyncSelection selection = sync_.selection();
        selection.itemOverrides.clear();
        sync_.updateSelection(selection);
    });
    overridesRow_ = new QWidget;
    auto* overridesLayout = new QHBoxLayout(overridesRow_);
    overridesLayout->setContentsMargins(0, 0, 0, 0);
    overridesLayout->addWidget(overrides_, 1);
    overridesLayout->addWidget(reset_);
    whatToSync_->addRow(overridesRow_);

    whatToSync_->addRow(SettingsNote::make(QStringLiteral(
        "Items left out stay on this computer and are never uploaded. Items already uploaded stay on the remote; "
        "other computers choose for themselves.")));
    // addSection appends, so each rebuilt section again comes after the other two.
    addSection(whatToSync_);
}

void SyncSettings::refresh() {
    const bool unlocked = session_.state() == VaultSession::State::unlocked;
    // While locked the method's fields are hidden; only the locked note speaks for the page.
    method_->setVisible(unlocked);
    controls_->setRowVisible(lockedNote_, !unlocked);
    // The method is sealed in the vault: it shows once one is open. Never "off" while it cannot be read.
    lockedNote_->setText(session_.state() == VaultSession::State::noVault
                             ? QStringLiteral("There is no vault yet. Sync settings show here once you create one "
                                              "or connect an existing one.")
                             : QStringLiteral("The vault is locked. Its sync settings show here once it is unlocked."));
    controls_->setRowVisible(buttonsRow_, unlocked);
    controls_->setRowVisible(statusRow_, unlocked);
    // While sync is off there is no notice, whatever older copies were reported.
    const QString notice = sync_.config().isOff() ? QString() : describePublishedOlder(sync_.olderCopiesSent());
    notice_->setText(notice);
    controls_->setRowVisible(noticeRow_, unlocked && !notice.isEmpty());
    fields_->setSecretSaved(form_->secretSaved());
    fields_->refresh();
    test_->setEnabled(form_->canTest());
    save_->setEnabled(form_->canSave());
    // Sync now needs a stored method, an unlocked vault and no sync already running.
    syncNow_->setEnabled(!sync_.config().isOff() && session_.state() == VaultSession::State::unlocked &&
                         sync_.status().kind != SyncCoordinator::Status::Kind::syncing);
    // With no message the label is emptied and, below, its row is hidden.
    message_->setText(form_->message().value_or(QString()));
    // A failure reads apart from a success: red with a warning, not the note's grey.
    const bool failure = form_->messageIsFailure();
    messageIcon_->setIcon(failure ? Codicon::warning : Codicon::passFilled);
    // Success shows a green check beside secondary text; failure shows a red warning beside red
    // text.
    messageIcon_->setColor(failure ? LiveColor(&Theme::red) : LiveColor(&Theme::green));
    Theme::setTextColor(message_, failure ? &Theme::red : &Theme::secondary);
    controls_->setRowVisible(messageRow_, unlocked && form_->message().has_value());
    refreshStatus();
    refreshWhatToSync();
    // The larger of the two wins: if the rules give 400 and the laid-out sections measure 460, the
    // page asks for 460, so no row is cut off.
    setPageHeight(std::max(ruleHeight(), contentHeight()));
}

int SyncSettings::ruleHeight() const {
    // The rules take the draft's backend, whether a method is stored, how many categories there
    // are, and whether any item overrides exist.
    return SyncPageRules::pageHeight(form_->draft().backend, !sync_.config().isOff(), int(session_.categories().size()),
                                     !sync_.selection().itemOverrides.empty());
}

// What the visible sections need at the page's width. This desktop's fonts and rows can be taller than the heights
// the page is laid out for, and a page never cuts its rows off: it grows instead.
int SyncSettings::contentHeight() const {
    // Invalidated first, so the measurement counts the rows whose visibility this refresh has just
    // changed; with wrapping labels the height is asked for at the page's fixed width.
    layout()->invalidate();
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void SyncSettings::refreshStatus() {
    const SyncPageRules::StatusLine line = SyncPageRules::statusLine(
        sync_.status(), sync_.lastSyncAt(), sync_.lastReport(),
        [this](Timestamp date) { return RelativeTime::text(date, now_(), RelativeTime::Style::named); });
    statusIcon_->setIcon(statusGlyph(line.look));
    // The look is captured by value, so the colour is worked out from it whenever the icon asks.
    statusIcon_->setColor([look = line.look] { return statusColour(look); });
    status_->setText(line.text);
    // Only the icon carries the colour; the text is secondary beside a secondary icon, primary otherwise.
    Theme::setTextColor(status_, [look = line.look] {
        // Compared with the secondary colour as it is at that moment, so the text stays secondary
        // exactly when the icon is.
        return statusColour(look) == Theme::secondary() ? Theme::secondary() : Theme::primary();
    });
}

void SyncSettings::refreshWhatToSync() {
    const bool stored = !sync_.config().isOff();
    // Shown only when a method is stored and the vault is unlocked.
    whatToSync_->setVisible(stored && session_.state() == VaultSession::State::unlocked);
    const SyncSelection selection = sync_.selection();
    uncategorized_->setChecked(selection.syncUncategorized);
    const std::vector<CategoryInfo>& categories = session_.categories();
    // Bounded by both sizes, so a category list that differs from the switches is never indexed
    // past its end.
    for (size_t i = 0; i < categoryToggles_.size() && i < categories.size(); ++i)
        categoryToggles_[i]->setChecked(!selection.excludedCategories.count(categories[i].id));
    overrides_->setText(SyncPageRules::overridesText(selection.itemOverrides.size()));
    // The overrides row and its Reset button show only while some item overrides the categories.
    whatToSync_->setRowVisible(overridesRow_, !selection.itemOverrides.empty());
}

// Only the form's view state is dropped; the coordinator's stored settings stay.
void SyncSettings::forgetViewState() { form_->forget(); }

void SyncSettings::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    // Shown by the window (a tab picked, the window opened), not given back by the desktop after minimising.
    if (!event->spontaneous()) form_->reload();
}

void SyncSettings::changeEvent(QEvent* event) {
    SettingsPage::changeEvent(event);
    // A palette change runs refresh again, which sets the colours that were given as fixed values
    // and measures the height again with the new look.
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace drovane
