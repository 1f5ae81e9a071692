/*
 * Records a new global shortcut for the HotKey and shows its outcome. A click on the face starts
 * recording: the hot key is released and an application-wide event filter sends every key press to
 * handle. Recording ends on Esc, on Backspace, on a complete shortcut, on a second click, on hide
 * or on destruction; stop resumes the hot key and removes the filter. message_ keeps the last
 * failure. refresh draws the face, the reset button and the hint from the hot key's shortcut,
 * recording_ and message_, and it runs after every change, including changes the hot key
 * announces.
 */
#include "UI/Shortcuts/ShortcutRecorder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "QuickAccess/HotKey.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Shortcuts/ShortcutKeyEvent.h"
#include "UI/Shortcuts/ShortcutRecordButton.h"
#include "UI/Theme/Theme.h"
#include "VaultError.h"

namespace drovane {
namespace {

constexpr int hintHeight = 14;

QString recordingPrompt() { return QStringLiteral("Press the shortcut…"); }
QString recordingHint() { return QStringLiteral("Esc to cancel · Backspace for the default"); }
QString modifierMissing() { return QStringLiteral("Include Ctrl, Alt or Meta so normal typing is not affected."); }
QString taken(const QString& label) {
    return label + QStringLiteral(" is taken by another app or the desktop. Pick another.");
}

}  // namespace

ShortcutRecorder::ShortcutRecorder(HotKey& hotKey, QWidget* parent) : QWidget(parent), hotKey_(hotKey) {
    // The reset button's text names the default's label, so it says which shortcut it restores.
    resetButton_ = new IconButton(Codicon::debugRestart, QStringLiteral("Back to ") + Shortcut::defaultShortcut().label,
                                  PillKind::ghost, 24);
    recordButton_ = new ShortcutRecordButton;
    hintLine_ = new QLabel;
    hintLine_->setFont(Theme::caption());
    hintLine_->setFixedHeight(hintHeight);
    hintLine_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hidden while it has nothing to say, so no empty label reaches a screen reader; its line stays.
    QSizePolicy keepsLine = hintLine_->sizePolicy();
    keepsLine.setRetainSizeWhenHidden(true);
    hintLine_->setSizePolicy(keepsLine);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(resetButton_, 0, Qt::AlignVCenter);
    buttons->addWidget(recordButton_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignRight);
    column->addWidget(hintLine_, 0, Qt::AlignRight);

    connect(resetButton_, &QAbstractButton::clicked, this, &ShortcutRecorder::reset);
    // The face toggles: a click while recording ends the recording without changing the shortcut.
    connect(recordButton_, &QAbstractButton::clicked, this, [this] { recording_ ? stop() : start(); });
    // The face also follows shortcut changes made elsewhere.
    connect(&hotKey_, &HotKey::shortcutChanged, this, &ShortcutRecorder::refresh);
    refresh();
}

// A recorder destroyed while recording must not leave its filter on the application or the hot key
// released.
ShortcutRecorder::~ShortcutRecorder() { stop(); }

void ShortcutRecorder::start() {
    // A failure from the last attempt goes, so the hint shows the recording hint instead.
    message_.clear();
    recording_ = true;
    // The shortcut is released for the whole recording, so pressing the current one reaches the
    // filter like any other key; stop resumes it.
    hotKey_.unregister();
    // Installed on the application, so key presses meant for any widget are seen, not only those
    // of the recorder.
    qApp->installEventFilter(this);
    refresh();
}

void ShortcutRecorder::stop() {
    qApp->removeEventFilter(this);
    // stop also runs from hideEvent and the destructor when nothing is being recorded; resume only
    // undoes the unregister that start did.
    if (recording_) hotKey_.resume();
    recording_ = false;
    refresh();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // no shortcut of the application acts on a key being recorded
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Every key press in the application is consumed while recording, including those meant
        // for other widgets.
        handle(static_cast<const QKeyEvent&>(*event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutRecorder::handle(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Backspace) {
        // The hot key resumes before the default is set, and the second refresh shows any message
        // that install leaves.
        stop();
        install(Shortcut::defaultShortcut());
        refresh();
        return;
    }
    if (event.key() == Qt::Key_Escape) {
        stop();
        return;
    }
    // A modifier pressed on its own is the start of a combination.
    if (ShortcutKeyEvent::isModifierKey(event)) return;
    const std::optional<Shortcut> shortcut = ShortcutKeyEvent::shortcut(event);
    // Recording goes on and the hint turns orange; for Shift+K the next press is tried again.
    if (!shortcut) {
        message_ = modifierMissing();
        refresh();
        return;
    }
    // Recording ends before the install, so the hot key is resumed first and then given the new
    // shortcut.
    stop();
    message_.clear();
    // A message from a VaultError is kept. A plain false gets one only here: the combination is
    // taken if the hot key is available, otherwise the hot key's own reason is given.
    if (!install(*shortcut) && message_.isEmpty())
        message_ = hotKey_.isAvailable() ? taken(shortcut->label) : hotKey_.unavailableReason();
    refresh();
}

// Like Backspace, the reset button does not report a default shortcut that cannot be claimed: the hot key's
// conflict is the trace of that.
void ShortcutRecorder::reset() {
    message_.clear();
    install(Shortcut::defaultShortcut());
    refresh();
}

bool ShortcutRecorder::install(const Shortcut& shortcut) {
    try {
        return hotKey_.set(shortcut);
    } catch (const VaultError& error) {
        // Stored for refresh to show, and the failure becomes a false return.
        message_ = QString::fromUtf8(error.what());
        return false;
    }
}

void ShortcutRecorder::refresh() {
    const Shortcut& shortcut = hotKey_.shortcut();
    recordButton_->setFace(recording_ ? recordingPrompt() : shortcut.label, recording_);
    // The accessible name always names the current shortcut, even while the face shows the prompt.
    recordButton_->setAccessibleName(QStringLiteral("Shortcut ") + shortcut.label +
                                     QStringLiteral(". Click to record a new one."));
    // Hidden at the default, since there is nothing to restore, and while recording.
    resetButton_->setVisible(shortcut != Shortcut::defaultShortcut() && !recording_);

    QString hint;
    QColor color = Theme::secondary();
    // A message wins over the recording hint: after Shift+K the line shows the missing modifier in
    // orange, not the Esc/Backspace hint.
    if (!message_.isEmpty()) {
        hint = message_;
        color = Theme::orange();
    } else if (recording_) {
        hint = recordingHint();
    }
    hintLine_->setText(hint);
    hintLine_->setVisible(!hint.isEmpty());
    QPalette palette = hintLine_->palette();
    palette.setColor(QPalette::WindowText, color);
    hintLine_->setPalette(palette);
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding ends a recording, so no filter keeps taking the application's keys while the recorder
    // is off screen.
    stop();
}

void ShortcutRecorder::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The hint's colour follows the appearance.
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace drovane
