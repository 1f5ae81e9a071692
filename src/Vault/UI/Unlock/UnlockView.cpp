#include "UI/Unlock/UnlockView.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "Platform/ScreenCapturePolicy.h"
#include "Session/VaultSession.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Icons/AppIcon.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Main/WorkspaceStrip.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"
#include "UI/Unlock/ConnectVaultSheet.h"
#include "UI/Unlock/UnlockStatus.h"

namespace drovane {
namespace {

// A layer of the screen: `content` inside `margins` on a transparent holder.
QWidget* layer(QWidget* content, const QMargins& margins) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    return holder;
}

}  // namespace

UnlockView::UnlockView(VaultSession& session, Hooks hooks, QWidget* parent)
    : QWidget(parent), session_(session), hooks_(std::move(hooks)) {
    revealed_ = new FlagBinding(false, this);
    auto* layers = new QGridLayout(this);
    layers->setContentsMargins(0, 0, 0, 0);

    strip_ = hooks_.makeWorkspaceStrip ? hooks_.makeWorkspaceStrip(session_) : new WorkspaceStrip(session_);
    // The strip keeps room for its active ring above its tiles; the tiles themselves start stripTop down.
    const int ringRoom = qobject_cast<WorkspaceStrip*>(strip_) ? int(WorkspaceStripTile::ringOutset) : 0;
    layers->addWidget(layer(strip_, QMargins(0, stripTop - ringRoom, 0, 0)), 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    if (hooks_.makeUpdateButton) {
        const QMargins corner(cornerPadding, cornerPadding, cornerPadding, cornerPadding);
        layers->addWidget(layer(hooks_.makeUpdateButton(), corner), 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    }
    // Added last, so it lies over the other layers where they meet in a small window. It is placed by a layout's
    // margin, not on a holder: a holder would span the whole screen, and though transparent it would take the
    // clicks meant for the strip's tiles above the column.
    column_ = makeColumn();
    columnLayer_ = new QVBoxLayout;
    columnLayer_->setContentsMargins(0, 0, 0, 0);
    columnLayer_->addWidget(column_);
    layers->addLayout(columnLayer_, 0, 0, Qt::AlignTop | Qt::AlignHCenter);

    connect(password_, &PasswordInput::textChanged, this, &UnlockView::refreshForm);
    connect(confirm_, &PasswordInput::textChanged, this, &UnlockView::refreshForm);
    // Return in a field submits and goes no further, so the screen's own Return does not submit a second time.
    password_->field()->installEventFilter(this);
    confirm_->field()->installEventFilter(this);
    connect(main_, &QAbstractButton::clicked, this, &UnlockView::submit);
    connect(touchID_, &QAbstractButton::clicked, this, [this] { session_.unlockWithBiometrics(); });
    connect(connect_, &QAbstractButton::clicked, this, &UnlockView::openConnectSheet);

    connect(&session_, &VaultSession::stateChanged, this, [this] {
        // Whatever unlocked the vault, the typed password has done its work.
        if (session_.state() == VaultSession::State::unlocked) clearForm();
        refresh();
    });
    connect(&session_, &VaultSession::activeWorkspaceIDChanged, this, [this] {
        clearForm();
        refresh();
    });
    for (auto change : {&VaultSession::workspacesChanged, &VaultSession::touchIDEnabledChanged,
                        &VaultSession::busyChanged, &VaultSession::lastErrorChanged})
        connect(&session_, change, this, &UnlockView::refresh);

    ScreenCapturePolicy::excludeFromCapture(this);
    applyColours();
    refresh();
}

UnlockView::~UnlockView() = default;

bool UnlockView::isConnecting() const { return connectSheet_ != nullptr; }

QDialog* UnlockView::connectSheet() const { return connectSheet_; }

QWidget* UnlockView::makeColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(columnSpacing);

    icon_ = new QLabel;
    icon_->setFixedSize(iconSize, iconSize);
    icon_->setPixmap(AppIcon::icon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    layout->addWidget(icon_, 0, Qt::AlignHCenter);

    title_ = new QLabel;
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::title());
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    layout->addWidget(title_, 0, Qt::AlignHCenter);

    warning_ = new QLabel(QStringLiteral("Pick a long passphrase. It cannot be recovered."));
    warning_->setFont(Theme::body());
    layout->addWidget(warning_, 0, Qt::AlignHCenter);

    auto* fields = new QWidget;
    fields->setFont(Theme::body());
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(8);
    password_ = new PasswordInput(QStringLiteral("Master password"), revealed_, true, Qt::AlignLeft);
    divider_ = new Divider;
    confirm_ = new PasswordInput(QStringLiteral("Confirm password"), revealed_, false, Qt::AlignLeft);
    fieldsLayout->addWidget(password_);
    fieldsLayout->addWidget(divider_);
    fieldsLayout->addWidget(confirm_);
    card_ = new Card(12, std::nullopt, false, fields);
    card_->setFixedWidth(formWidth);
    layout->addWidget(card_, 0, Qt::AlignHCenter);

    hint_ = new QLabel;
    hint_->setTextFormat(Qt::PlainText);
    hint_->setFont(Theme::caption());
    hint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hint_->setWordWrap(true);
    hint_->setFixedSize(formWidth, hintHeight);
    layout->addWidget(hint_, 0, Qt::AlignHCenter);

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(8);
    touchID_ = new PillButton(QStringLiteral("Touch ID"), Codicon::unlock, PillKind::secondary, false);
    main_ = new PillButton(QStringLiteral("Unlock"), Codicon::unlock, PillKind::primary, false);
    buttonsLayout->addWidget(touchID_, 0, Qt::AlignVCenter);
    buttonsLayout->addWidget(main_, 0, Qt::AlignVCenter);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);

    connect_ =
        new PillButton(QStringLiteral("Connect an existing vault"), Codicon::cloudDownload, PillKind::ghost, true);
    // Names every kind of remote the connect sheet offers.
    connect_->setToolTip(
        QStringLiteral("Download a vault from a synced folder, GitHub, Git (SSH), WebDAV or S3-compatible storage"));
    layout->addWidget(connect_, 0, Qt::AlignHCenter);

    status_ = new UnlockStatus;
    layout->addWidget(status_, 0, Qt::AlignHCenter);
    return column;
}

UnlockForm::Face UnlockView::face() const {
    return session_.state() == VaultSession::State::noVault ? UnlockForm::Face::create : UnlockForm::Face::lock;
}

bool UnlockView::valid() const { return UnlockForm::valid(face(), password_->text(), confirm_->text()); }

QString UnlockView::createHint() const { return UnlockForm::createHint(password_->text(), confirm_->text()); }

bool UnlockView::createHintIsProblem() const {
    return UnlockForm::createHintIsProblem(password_->text(), confirm_->text());
}

bool UnlockView::showsTouchID() const {
    return face() == UnlockForm::Face::lock && session_.touchIDEnabled() && session_.touchIDAvailable();
}

void UnlockView::refresh() {
    const bool creating = face() == UnlockForm::Face::create;
    const QString name = QString::fromStdString(session_.activeWorkspace().name);
    title_->setText(creating ? QStringLiteral("Create the vault for \u201C%1\u201D").arg(name)
                             : QStringLiteral("%1 is locked").arg(name));
    title_->setAccessibleName(title_->text());
    fitTitle();
    for (QWidget* createOnly : std::initializer_list<QWidget*>{warning_, divider_, confirm_, hint_, connect_})
        createOnly->setVisible(creating);
    touchID_->setVisible(showsTouchID());
    touchID_->setEnabled(!session_.busy());
    // While the session checks or creates, the fields keep the keyboard but take no typing: what is typed then would
    // join the password being tried.
    password_->setReadOnly(session_.busy());
    confirm_->setReadOnly(session_.busy());
    main_->setTitle(creating ? QStringLiteral("Create vault") : QStringLiteral("Unlock"));
    main_->setIcon(creating ? Codicon::add : Codicon::unlock);
    status_->showStatus(session_.busy(), session_.lastError());
    refreshForm();
    placeColumn();
}

void UnlockView::placeColumn() {
    // Centred in the screen while that leaves it clear of the strip; in a short window it starts below the strip
    // instead, and the icon gives up what room it must (down to minimumIconSize) so the rest keeps its height; in a
    // window too low even for that, the icon goes.
    const int stripBottom = strip_->parentWidget()->sizeHint().height();
    const int lowestTop = stripBottom + columnSpacing;
    const int iconRoom = iconSize - minimumIconSize;
    const int withoutIcon = column_->sizeHint().height() - (icon_->isHidden() ? 0 : icon_->height() + columnSpacing);
    const int fullHeight = withoutIcon + columnSpacing + iconSize;
    const int spare = height() - lowestTop - fullHeight - columnSpacing;
    const bool showsIcon = spare + iconRoom >= 0;
    const int icon = iconSize - std::clamp(-spare, 0, iconRoom);
    if (showsIcon && icon != icon_->width()) {
        icon_->setFixedSize(icon, icon);
        icon_->setPixmap(AppIcon::icon().pixmap(QSize(icon, icon), devicePixelRatioF()));
    }
    icon_->setVisible(showsIcon);
    const int columnHeight = showsIcon ? withoutIcon + columnSpacing + icon : withoutIcon;
    columnLayer_->setContentsMargins(0, std::max(lowestTop, (height() - columnHeight) / 2), 0, 0);
}

void UnlockView::refreshForm() {
    main_->setEnabled(!session_.busy() && valid());
    hint_->setText(createHint());
    Theme::setTextColor(hint_, createHintIsProblem() ? &Theme::orange : &Theme::secondary);
}

void UnlockView::fitTitle() {
    // One line when it fits the window (less the column's padding), wrapped within that width otherwise.
    const int room = std::max(formWidth, width() - 2 * columnPadding);
    const int needed = QFontMetrics(title_->font()).horizontalAdvance(title_->text()) + 1;
    title_->setFixedWidth(std::min(needed, room));
}

void UnlockView::applyColours() {
    Theme::setTextColor(warning_, &Theme::secondary);
    refreshForm();
}

void UnlockView::submit() {
    if (!valid() || session_.busy()) return;
    session_.setLastError(std::nullopt);
    const QString password = password_->text();
    if (face() == UnlockForm::Face::create) {
        session_.createVault(password);
        return;
    }
    QPointer<UnlockView> self(this);
    session_.unlock(password, [self](bool unlocked) {
        if (self && !unlocked) self->offerRetyping();
    });
}

void UnlockView::offerRetyping() {
    // A mistyped password stays for the eye to show, selected, so that what the person types next replaces it.
    QLineEdit* field = password_->field();
    if (field->text().isEmpty() || !field->isVisible()) return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void UnlockView::clearForm() {
    password_->setText(QString());
    confirm_->setText(QString());
    revealed_->setValue(false);
}

void UnlockView::tryTouchIDOnce() {
    if (triedBiometrics_ || !showsTouchID()) return;
    triedBiometrics_ = true;
    session_.unlockWithBiometrics();
}

void UnlockView::openConnectSheet() {
    if (connectSheet_) return;
    QDialog* sheet =
        hooks_.makeConnectSheet ? hooks_.makeConnectSheet(session_, this) : new ConnectVaultSheet(session_, this);
    connectSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        connectSheet_ = nullptr;
        sheet->deleteLater();
    });
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void UnlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas());
}

void UnlockView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tryTouchIDOnce();
}

// Focus given to the screen (the window shows it after a lock) goes where the user types next. Not a focus proxy:
// the screen comes before the strip in the Tab chain, and a proxy there would send Tab past the strip's tiles.
void UnlockView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    password_->field()->setFocus(event->reason());
}

void UnlockView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTitle();
    placeColumn();
}

namespace {

bool isReturn(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

bool UnlockView::eventFilter(QObject* watched, QEvent* event) {
    if (isReturn(event) && (watched == password_->field() || watched == confirm_->field())) {
        submit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UnlockView::keyPressEvent(QKeyEvent* event) {
    // The main button is the screen's default button: Return where nothing else takes it.
    if (isReturn(event)) {
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace drovane
