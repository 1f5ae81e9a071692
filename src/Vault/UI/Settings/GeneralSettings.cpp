/*
 * Builds the General page's sections once, then keeps their controls in step with the stored
 * settings, the hot key and the update manager. Three show functions do this: they read state and
 * set controls, and they write nothing. Each control's signal writes through tryWrite, which
 * records a failure against its section and then reruns all three show functions, so a control
 * whose write threw goes back to the stored value. Outside changes rerun the same functions. The
 * Updates section exists only when the update manager has a public key; showUpdates checks for it.
 */
#include "UI/Settings/GeneralSettings.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QSignalBlocker>
#include <exception>

#include "QuickAccess/HotKey.h"
#include "Session/AppSettings.h"
#include "Settings/GeneralPageRules.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Settings/LabelledRow.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Settings/StatusLine.h"
#include "UI/Shortcuts/ShortcutRecorder.h"
#include "UI/Theme/Theme.h"
#include "Update/UpdateManager.h"

namespace drovane {

namespace {

constexpr double delayMenuWidth = 190;

// Each delay choice becomes a dropdown option whose data is its value as a qlonglong, the same
// type showSettings passes to setSelection, with no icon.
std::vector<Dropdown::Option> options(const std::vector<GeneralPageRules::DelayChoice>& choices) {
    std::vector<Dropdown::Option> options;
    for (const auto& choice : choices)
        options.push_back({QVariant::fromValue<qlonglong>(choice.value), choice.title, std::nullopt, choice.subtitle});
    return options;
}

// An absent key counts as on.
bool autoUpdateCheck(const AppSettings& settings) { return settings.boolean(UpdateManager::autoUpdateCheckKey, true); }

}  // namespace

GeneralSettings::GeneralSettings(Services services, QWidget* parent)
    : SettingsPage(0, parent), services_(std::move(services)) {
    // The callback may be empty, which counts as unavailable.
    autoTypeAvailable_ = services_.autoTypeAvailable && services_.autoTypeAvailable();
    buildGeneralSection();
    buildUpdatesSection();
    buildQuickAccessSection();

    // Any settings change can touch all three sections, so all three are redrawn.
    connect(&services_.settings, &AppSettings::changed, this, [this] {
        showSettings();
        showQuickAccess();
        showUpdates();
    });
    connect(&services_.hotKey, &HotKey::conflictChanged, this, &GeneralSettings::showQuickAccess);
    connect(&services_.hotKey, &HotKey::enabledChanged, this, &GeneralSettings::showQuickAccess);
    connect(&services_.updates, &UpdateManager::stateChanged, this, &GeneralSettings::showUpdates);
    connect(&services_.updates, &UpdateManager::messageChanged, this, &GeneralSettings::showUpdates);
    // Coming back from elsewhere (another session's settings, say), the typing status is read again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return;
        autoTypeAvailable_ = services_.autoTypeAvailable && services_.autoTypeAvailable();
        showQuickAccess();
    });
    // The first fill runs after every section is built, because showQuickAccess reads
    // updatesSection_ and xwaylandNote_ to work out the page height.
    showSettings();
    showUpdates();
    showQuickAccess();
}

void GeneralSettings::buildGeneralSection() {
    AppSettings& settings = services_.settings;
    generalSection_ = new SettingsSection(QString());
    lockAfter_ = new Dropdown(QVariant(), options(GeneralPageRules::lockAfterChoices()), delayMenuWidth);
    clearClipboard_ = new Dropdown(QVariant(), options(GeneralPageRules::clearClipboardChoices()), delayMenuWidth);
    startAtLogin_ = new SettingsSwitch(QStringLiteral("Start at login"));
    generalSection_->addRow(new LabelledRow(QStringLiteral("Lock after"), lockAfter_));
    generalSection_->addRow(new LabelledRow(QStringLiteral("Clear clipboard after"), clearClipboard_));
    generalSection_->addRow(new LabelledRow(QStringLiteral("Start at login"), startAtLogin_));
    addSection(generalSection_);

    // The option data is the qlonglong set by options(), so toLongLong gives back the chosen
    // minutes.
    connect(lockAfter_, &Dropdown::selectionChanged, this, [this, &settings](const QVariant& value) {
        tryWrite(generalSection_, [&] { settings.setAutoLockMinutes(value.toLongLong()); });
    });
    connect(clearClipboard_, &Dropdown::selectionChanged, this, [this, &settings](const QVariant& value) {
        tryWrite(generalSection_, [&] { settings.setClipboardSeconds(value.toLongLong()); });
    });
    // Start at login is written to the autostart entry, not to AppSettings, so showSettings reads
    // it back from autostart.isOn().
    connect(startAtLogin_, &SettingsSwitch::clicked, this,
            [this](bool on) { tryWrite(generalSection_, [&] { services_.autostart.setOn(on); }); });
}

void GeneralSettings::buildUpdatesSection() {
    // A build without an update key gets no Updates section; autoUpdate_, versionLabel_ and
    // checkNow_ stay null, and showUpdates returns early.
    if (services_.updates.publicKey().empty()) return;
    updatesSection_ = new SettingsSection(QStringLiteral("Updates"));
    autoUpdate_ = new SettingsSwitch(QStringLiteral("Check for updates automatically"));
    updatesSection_->addRow(new LabelledRow(QStringLiteral("Check for updates automatically"), autoUpdate_));
    checkNow_ = new PillButton(QStringLiteral("Check now"), Codicon::sync, PillKind::secondary, true);
    // The row's label starts empty; showUpdates fills it with the version text, beside Check now.
    auto* versionRow = new LabelledRow(QString(), checkNow_);
    versionLabel_ = versionRow->label();
    versionLabel_->setFont(Theme::caption());
    Theme::setTextColor(versionLabel_, &Theme::secondary);
    updatesSection_->addRow(versionRow);
    addSection(updatesSection_);

    // Writes the key that autoUpdateCheck reads; the switch is then redrawn from it by tryWrite's
    // call to showUpdates.
    connect(autoUpdate_, &SettingsSwitch::clicked, this, [this](bool on) {
        tryWrite(updatesSection_, [&] { services_.settings.set(UpdateManager::autoUpdateCheckKey, on); });
    });
    // The outcome comes back only through the manager's state and message.
    connect(checkNow_, &PillButton::clicked, this, [this] { services_.updates.check(true); });
}

void GeneralSettings::buildQuickAccessSection() {
    quickAccessSection_ = new SettingsSection(QStringLiteral("Quick Access"));
    hotKeySwitch_ = new SettingsSwitch(QStringLiteral("Open from anywhere with a shortcut"));
    quickAccessSection_->addRow(new LabelledRow(QStringLiteral("Open from anywhere with a shortcut"), hotKeySwitch_));
    recorder_ = new ShortcutRecorder(services_.hotKey);
    shortcutRow_ = new LabelledRow(QStringLiteral("Shortcut"), recorder_);
    quickAccessSection_->addRow(shortcutRow_);
    conflictNotice_ = new StatusLine;
    quickAccessSection_->addRow(conflictNotice_);
    // Both keys that type in quick access: the main secret and the user name.
    const QString autoTypeTitle = QStringLiteral("Auto-type into other apps (%1, %2)")
                                      .arg(QKeySequence(Qt::SHIFT | Qt::Key_Return).toString(QKeySequence::NativeText),
                                           QKeySequence(Qt::ALT | Qt::Key_Return).toString(QKeySequence::NativeText));
    autoTypeSwitch_ = new SettingsSwitch(autoTypeTitle);
    quickAccessSection_->addRow(new LabelledRow(autoTypeTitle, autoTypeSwitch_));
    autoTypeStatus_ = new StatusLine;
    // The status line is itself the row, so setRowVisible can hide it through autoTypeStatusRow_.
    autoTypeStatusRow_ = autoTypeStatus_;
    quickAccessSection_->addRow(autoTypeStatusRow_);
    // The XWayland note is set once here; showQuickAccess never changes it, and only counts it in
    // the height.
    if (services_.throughXWayland) {
        xwaylandNote_ = new StatusLine;
        xwaylandNote_->setStatus(Codicon::info, GeneralPageRules::xwaylandNote(), &Theme::secondary);
        quickAccessSection_->addRow(xwaylandNote_);
    }
    addSection(quickAccessSection_);

    // The hot key is then enabled from the stored value, not from `on`, so a failed write leaves
    // the hot key as it was stored.
    connect(hotKeySwitch_, &SettingsSwitch::clicked, this, [this](bool on) {
        tryWrite(quickAccessSection_, [&] { services_.settings.setHotKeyEnabled(on); });
        services_.hotKey.setEnabled(services_.settings.hotKeyEnabled());
    });
    connect(autoTypeSwitch_, &SettingsSwitch::clicked, this, [this](bool on) {
        tryWrite(quickAccessSection_, [&] { services_.settings.setAutoTypeEnabled(on); });
        // Availability is asked again at each switch, and the section is redrawn; tryWrite has
        // already redrawn it once, with the old availability.
        autoTypeAvailable_ = services_.autoTypeAvailable && services_.autoTypeAvailable();
        showQuickAccess();
    });
}

// Only one failure is held, so any successful write clears the failure of every section. A failure
// records its section and the exception's text. Either way all three sections are redrawn, so the
// controls show what is stored. An exception not derived from std::exception is not caught here.
void GeneralSettings::tryWrite(SettingsSection* section, const std::function<void()>& write) {
    try {
        write();
        failedSection_ = nullptr;
        failure_.clear();
    } catch (const std::exception& error) {
        failedSection_ = section;
        failure_ = QString::fromStdString(error.what());
    }
    showSettings();
    showUpdates();
    showQuickAccess();
}

void GeneralSettings::setNote(SettingsSection* section, const QString& usual) {
    // Example: after setHotKeyEnabled throws, failedSection_ is quickAccessSection_. That note
    // shows failure_ in red, while the General and Updates notes keep their usual text in the
    // secondary colour.
    section->setNote(section == failedSection_ ? failure_ : usual);
    if (section == failedSection_)
        Theme::setTextColor(section->noteLabel(), &Theme::red);
    else
        Theme::setTextColor(section->noteLabel(), &Theme::secondary);
}

void GeneralSettings::showSettings() {
    const AppSettings& settings = services_.settings;
    // Showing the stored values writes nothing back.
    const QSignalBlocker quietLock(lockAfter_);
    const QSignalBlocker quietClipboard(clearClipboard_);
    lockAfter_->setSelection(QVariant::fromValue<qlonglong>(settings.autoLockMinutes()));
    clearClipboard_->setSelection(QVariant::fromValue<qlonglong>(settings.clipboardSeconds()));
    // Shows the autostart entry's own state rather than a stored setting.
    startAtLogin_->setChecked(services_.autostart.isOn());
    setNote(generalSection_, QString());
}

void GeneralSettings::showUpdates() {
    if (!updatesSection_) return;
    const UpdateManager& updates = services_.updates;
    autoUpdate_->setChecked(autoUpdateCheck(services_.settings));
    versionLabel_->setText(GeneralPageRules::versionLabel(updates.message(), updates.currentVersion()));
    // Check now is disabled while a check runs; the stateChanged connection redraws it when the
    // state moves on.
    checkNow_->setEnabled(!updates.state().is(UpdateState::Kind::checking));
    setNote(updatesSection_, GeneralPageRules::updatesNote());
}

void GeneralSettings::showQuickAccess() {
    const AppSettings& settings = services_.settings;
    const bool hotKey = settings.hotKeyEnabled();
    // A desktop without a global hot key never reports a conflict; the switch stays as stored, with the reason.
    const bool available = services_.hotKey.isAvailable();
    // Example: with the hot key on and no global hot key on this desktop, available is false, so
    // conflict is true and the notice row shows. With the hot key off, the notice is hidden
    // whatever the conflict.
    const bool conflict = hotKey && (services_.hotKey.conflict() || !available);
    const bool autoType = settings.autoTypeEnabled();
    hotKeySwitch_->setChecked(hotKey);
    autoTypeSwitch_->setChecked(autoType);
    quickAccessSection_->setRowVisible(shortcutRow_, hotKey);
    // The notice text is set even while it is hidden, so it already matches the availability when
    // it appears.
    conflictNotice_->setStatus(Codicon::warning, GeneralPageRules::hotKeyNotice(available), &Theme::orange);
    quickAccessSection_->setRowVisible(conflictNotice_, conflict);
    quickAccessSection_->setRowVisible(autoTypeStatusRow_, autoType);
    autoTypeStatus_->setStatus(autoTypeAvailable_ ? Codicon::verifiedFilled : Codicon::warning,
                               GeneralPageRules::autoTypeStatus(autoTypeAvailable_),
                               autoTypeAvailable_ ? &Theme::green : &Theme::orange);
    // Outside a failure, the note is empty while auto-type is off.
    setNote(quickAccessSection_,
            autoType ? GeneralPageRules::autoTypeNote(autoTypeAvailable_, services_.autoTypeRequirement) : QString());
    // The height is computed from the same flags that decide which rows are visible, so it is set
    // again on every redraw.
    setPageHeight(GeneralPageRules::height({.autoType = autoType,
                                            .updatesSetUp = updatesSection_ != nullptr,
                                            .hotKey = hotKey,
                                            .hotKeyConflict = conflict,
                                            .throughXWayland = xwaylandNote_ != nullptr}));
}

}  // namespace drovane
