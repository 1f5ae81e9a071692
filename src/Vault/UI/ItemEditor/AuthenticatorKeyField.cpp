#include "UI/ItemEditor/AuthenticatorKeyField.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "Platform/ClipboardImage.h"
#include "Platform/DroppedData.h"
#include "Session/Executor.h"
#include "Session/PasswordBytes.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Inputs/TextPastes.h"
#include "UI/ItemDetail/FieldRows.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/InfoTip.h"

namespace drovane {

namespace {

using Import = AuthenticatorKeyImport;

// The field's label, and its name for a screen reader.
const QString keyFieldName = QStringLiteral("Authenticator key");

// The Linux way to copy part of the screen is Shift+Ctrl+Print on the common desktops.
const char* const helpText =
    "The 6-digit codes you read in Google Authenticator or Microsoft Authenticator come from a secret key. When you "
    "turn on two-step verification for a site, it shows a QR code and, under \u201cCan't scan?\u201d, the same key "
    "as text. Paste the text here, or copy a screenshot of the QR code to the clipboard (Shift+Ctrl+Print) and "
    "click Paste QR image. Drovane then shows the same codes, ready to copy. Compare the first code with the site "
    "before you remove the old app.";

// The accent frame around the whole field while a drag it takes is over it. It is drawn a little outside the field,
// on the widget that holds it, so that it touches none of the field's text and runs along no edge of the key's line
// edit; above the line edit, and taking no input, so the drag still finds the widgets below. A field that stands
// alone is framed inside.
class DropFrame : public QWidget {
  public:
    static constexpr int margin = 6;

    explicit DropFrame(QWidget* field) : QWidget(field), field_(field) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
        field->installEventFilter(this);
    }

    void showAround() {
        QWidget* holder = field_->parentWidget();
        if (holder && parentWidget() != holder) setParent(holder);
        place();
        raise();
        show();
    }

    // Back inside the field, which it goes with.
    void hideAgain() {
        hide();
        if (parentWidget() != field_) setParent(field_);
    }

  protected:
    // Follows the field while it is shown.
    bool eventFilter(QObject*, QEvent* event) override {
        if (!isHidden() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) place();
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::accentColor(), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }

  private:
    void place() {
        if (parentWidget() == field_)
            setGeometry(field_->rect());
        else
            setGeometry(field_->geometry().adjusted(-margin, -margin, margin, margin));
    }

    QWidget* field_;
};

QLabel* captionLabel(const QString& text, QColor (*color)()) {
    auto* label = new QLabel(text);
    label->setFont(Theme::caption());
    Theme::setTextColor(label, color);
    return label;
}

using Offer = AuthenticatorKeyImage::Offer;

// Hands an offer already taken to the reader, which reads it once.
std::function<Offer(std::stop_token)> handing(Offer offer) {
    auto held = std::make_shared<Offer>(std::move(offer));
    return [held](std::stop_token) { return std::move(*held); };
}

}  // namespace

AuthenticatorKeyField::AuthenticatorKeyField(const QString& text, ImportedHandler onImported, Executor& reader,
                                             QWidget* parent)
    : QWidget(parent), onImported_(std::move(onImported)), reader_(reader), revealed_(new FlagBinding(false, this)) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    title_ = new QWidget;
    auto* title = new QHBoxLayout(title_);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(4);
    auto* titleLabel = new QLabel(keyFieldName);
    title->addWidget(titleLabel);
    title->addWidget(new InfoTip(ItemDetailRules::authenticatorKeyQuestion, helpText));
    title->addStretch();
    top->addWidget(title_);
    top->addSpacing(titleGap);
    // A field of the form like the ones above it, reading from the left as they do.
    input_ = new PasswordInput("Key or otpauth:// link", revealed_);
    // A screen reader names the field by its label, as every other field of the form; the hint of what goes in it,
    // gone once something is typed, is its description.
    input_->field()->setAccessibleName(keyFieldName);
    input_->field()->setAccessibleDescription(input_->field()->placeholderText());
    titleLabel->setBuddy(input_->field());
    input_->setFramed();
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::body().pixelSize());  // the theme sizes its fonts in pixels
    input_->field()->setFont(mono);
    input_->setText(text);
    top->addWidget(input_, 1);
    layout->addLayout(top);

    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(0, 4, 0, 4);
    lower->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* paste = new PillButton("Paste QR image", Codicon::clippy, PillKind::secondary, true);
    paste->setToolTip("Copy a screenshot of the QR code to the clipboard (Shift+Ctrl+Print), then click here");
    auto* choose = new PillButton("Choose image\u2026", Codicon::fileMedia, PillKind::secondary, true);
    buttons->addWidget(paste);
    buttons->addWidget(choose);
    buttons->addStretch();
    lower->addLayout(buttons);

    statusLine_ = new QWidget;
    auto* statusRow = new QHBoxLayout(statusLine_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusIcon_ = new Icon(Codicon::warning, 12);
    statusText_ = captionLabel({}, &Theme::orange);
    statusText_->setWordWrap(true);
    statusRow->addWidget(statusIcon_);
    statusRow->addWidget(statusText_, 1);
    lower->addWidget(statusLine_);

    codeLine_ = new QWidget;
    auto* codeColumn = new QVBoxLayout(codeLine_);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    codeRow->addWidget(captionLabel("Code now", &Theme::secondary));
    code_ = new QLabel;
    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    codeFont.setPointSizeF(15);
    codeFont.setWeight(QFont::Medium);
    code_->setFont(codeFont);
    codeRow->addWidget(code_);
    remaining_ = captionLabel({}, &Theme::secondary);
    codeRow->addWidget(remaining_);
    codeRow->addStretch();
    codeStatus_ = captionLabel({}, &Theme::green);
    codeRow->addWidget(codeStatus_);
    codeColumn->addLayout(codeRow);
    hint_ =
        captionLabel("It should match the code the site or your authenticator app shows right now.", &Theme::secondary);
    hint_->setWordWrap(true);
    codeColumn->addWidget(hint_);
    lower->addWidget(codeLine_);

    invalidLine_ = new QWidget;
    auto* invalidRow = new QHBoxLayout(invalidLine_);
    invalidRow->setContentsMargins(0, 0, 0, 0);
    invalidRow->addWidget(new Icon(Codicon::warning, 12));
    invalidText_ = captionLabel(
        "This is not a valid key. It is letters and digits, or a link that starts with otpauth://", &Theme::orange);
    invalidText_->setWordWrap(true);
    invalidRow->addWidget(invalidText_, 1);
    lower->addWidget(invalidLine_);
    layout->addLayout(lower);

    dropFrame_ = new DropFrame(this);

    tick_ = new QTimer(this);
    tick_->setInterval(1000);
    connect(tick_, &QTimer::timeout, this, &AuthenticatorKeyField::refreshPreview);
    connect(paste, &QAbstractButton::clicked, this, &AuthenticatorKeyField::pasteImage);
    connect(choose, &QAbstractButton::clicked, this, &AuthenticatorKeyField::chooseImage);
    // What the person types replaces an image still being read.
    connect(input_->field(), &QLineEdit::textEdited, this, [this] {
        if (!reading_) return;
        stopReading();
        status_.reset();
        refreshPreview();
    });
    // A line edit takes a drop's text: a file manager's drop of a file would type its path.
    input_->field()->installEventFilter(this);
    TextPastes::leaveImageDrops(input_->field());
    connect(input_, &PasswordInput::textChanged, this, [this](const QString& value) {
        refreshPreview();
        emit textChanged(value);
    });
    refreshPreview();
}

AuthenticatorKeyField::~AuthenticatorKeyField() {
    stopReading();
    // A frame shown on the holder goes with the field.
    if (dropFrame_ && dropFrame_->parentWidget() != this) delete dropFrame_;
}

void AuthenticatorKeyField::alignWithForm(int fieldStart, int fieldHeight) {
    title_->setMinimumWidth(fieldStart - titleGap);
    input_->field()->setFixedHeight(fieldHeight);
}

QString AuthenticatorKeyField::text() const { return input_->text(); }
void AuthenticatorKeyField::setText(const QString& text) { input_->setText(text); }
bool AuthenticatorKeyField::isRevealed() const { return revealed_->value(); }

void AuthenticatorKeyField::pasteImage() {
    if (ClipboardImage::readsInTheBackground()) return read(&ClipboardImage::take);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    read(handing(data ? ClipboardImage::of(*data) : Offer::of(Offer::Kind::nothing)));
}

void AuthenticatorKeyField::chooseImage() {
    // Window-modal and without a nested event loop: the editor stays as it is underneath until a file is chosen.
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter("Images (*.png *.jpg *.jpeg *.gif *.webp)");
    dialog->setLabelText(QFileDialog::Accept, "Read QR code");
    connect(dialog, &QFileDialog::fileSelected, this, &AuthenticatorKeyField::ingestFile);
    dialog->open();
}

void AuthenticatorKeyField::ingestFile(const QString& path) {
    read([file = std::filesystem::path(QFile::encodeName(path).toStdString())](std::stop_token) {
        return Offer::ofFile(file);
    });
}

void AuthenticatorKeyField::read(std::function<Offer(std::stop_token)> take, std::optional<X11Drop> from) {
    // At most one image read at a time: the older one stops its work.
    stopReading();
    drop_ = std::move(from);
    readingStop_ = std::stop_source();
    const quint64 reading = ++readings_;
    reading_ = reading;
    std::optional<Import::Status> before = status_;
    status_ = Import::reading;
    refreshPreview();
    reader_.run(
        this, WorkPriority::userInitiated,
        [take, cancel = readingStop_.get_token()] {
            // An image replaced before its turn came is not even fetched.
            if (cancel.stop_requested()) return AuthenticatorKeyImage::read(Offer::of(Offer::Kind::cancelled));
            return AuthenticatorKeyImage::read(take(cancel), cancel);
        },
        [this, reading, before = std::move(before)](Outcome<AuthenticatorKeyImage::Result> outcome) {
            if (reading != reading_) return;  // a newer image took its place; its key goes with the outcome
            // A drop's source hears it was taken once its image was read, refused otherwise.
            std::optional<X11Drop> from = std::exchange(drop_, std::nullopt);
            AuthenticatorKeyImage::Result result;
            try {
                result = std::move(outcome.value());
            } catch (const std::exception&) {
                result.reading.emplace();  // a failed read found no code
            }
            if (result.reading && from) from->finish(true);
            if (result.reading) return ingest(*result.reading);
            reading_ = 0;
            // An image that was not read says why.
            status_ = result.refusal ? result.refusal : before;
            refreshPreview();
        });
}

void AuthenticatorKeyField::stopReading() {
    readingStop_.request_stop();
    reading_ = 0;
    drop_.reset();
}

void AuthenticatorKeyField::ingest(const QRCode::Reading& reading) {
    reading_ = 0;
    auto outcome = Import::ingest(reading);
    status_ = outcome.status;
    if (outcome.key) {
        QString key =
            QString::fromUtf8(reinterpret_cast<const char*>(outcome.key->data()), qsizetype(outcome.key->count()));
        input_->setText(key);
        wipe(key);  // the field shares it, and overwrites it itself when it goes
        revealed_->setValue(false);
        refreshPreview();
        if (onImported_) onImported_(outcome.label);
        return;
    }
    refreshPreview();
}

void AuthenticatorKeyField::refreshPreview() {
    const auto preview = Import::preview(text(), status_);
    statusLine_->setVisible(preview.statusLine);
    if (status_) {
        statusText_->setText(QString::fromStdString(status_->text));
        Theme::setTextColor(statusText_, status_->reading ? &Theme::secondary
                                         : status_->good  ? &Theme::green
                                                          : &Theme::orange);
        statusIcon_->setIcon(status_->reading ? Codicon::sync : status_->good ? Codicon::check : Codicon::warning);
    }
    const bool showsCode = preview.kind == Import::Preview::Kind::code;
    codeLine_->setVisible(showsCode);
    invalidLine_->setVisible(preview.kind == Import::Preview::Kind::invalid);
    if (showsCode) {
        const Timestamp now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        code_->setText(QString::fromStdString(Import::groupedCode(preview.key->code(now))));
        remaining_->setText(QString("\u00B7 %1s").arg(preview.key->secondsRemaining(now)));
        codeStatus_->setVisible(status_ && status_->good);
        codeStatus_->setText(status_ ? QString::fromStdString(status_->text) : QString());
        if (!tick_->isActive()) tick_->start();
    } else {
        tick_->stop();
    }
}

void AuthenticatorKeyField::dragEnterEvent(QDragEnterEvent* event) {
    if (ClipboardImage::offersImage(*event->mimeData())) {
        event->acceptProposedAction();
        setDropping(true);
    }
}

void AuthenticatorKeyField::dragLeaveEvent(QDragLeaveEvent*) { setDropping(false); }

void AuthenticatorKeyField::dropEvent(QDropEvent* event) {
    setDropping(false);
    if (const auto* dropped = qobject_cast<const DroppedData*>(event->mimeData())) {
        std::optional<X11Drop> drop = dropped->take();
        if (!drop) return;
        event->acceptProposedAction();
        auto take = [offer = drop->offer()](std::stop_token cancel) {
            Offer taken = ClipboardImage::takeDropped(offer, cancel);
            // A drop of neither a file nor an image says nothing.
            return taken.kind == Offer::Kind::nothing ? Offer::of(Offer::Kind::cancelled) : std::move(taken);
        };
        return read(std::move(take), std::move(drop));
    }
    event->acceptProposedAction();
    // Only the first dropped item counts; a drop of neither a file nor an image says nothing.
    Offer offer = ClipboardImage::of(*event->mimeData());
    if (offer.kind != Offer::Kind::nothing) read(handing(std::move(offer)));
}

bool AuthenticatorKeyField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != input_->field()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!ClipboardImage::offersImage(*drag->mimeData())) return false;  // text is typed where it is dropped
            if (event->type() == QEvent::DragEnter) dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            dragLeaveEvent(static_cast<QDragLeaveEvent*>(event));
            return false;  // the line edit forgets the drag too
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!ClipboardImage::offersImage(*drop->mimeData())) return false;
            dropEvent(drop);
            return true;
        }
        default:
            return false;
    }
}

void AuthenticatorKeyField::setDropping(bool dropping) {
    if (dropping == !dropFrame_->isHidden()) return;
    auto* frame = static_cast<DropFrame*>(dropFrame_.data());
    if (dropping)
        frame->showAround();
    else
        frame->hideAgain();
}

}  // namespace drovane
