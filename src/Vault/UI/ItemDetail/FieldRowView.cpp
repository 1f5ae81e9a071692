/*
 * Builds one field row from a FieldRow and keeps it in step with two objects that the page shares
 * among its rows: RevealedKeys, toggled by the eye button, and CopiedMark, set by the copy button.
 * Both emit changed, which runs applyLook to set the font, the mask or text, the colours, the
 * icons and the button names again; a palette change does the same. When the value widget's
 * shortening changes, applyToolTip sets or clears the hover tip. The destructor hands the held
 * value to wipe.
 */
#include "UI/ItemDetail/FieldRowView.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Session/PasswordBytes.h"
#include "UI/Buttons/IconButton.h"
#include "UI/ItemDetail/CopiedMark.h"
#include "UI/ItemDetail/FieldValueText.h"
#include "UI/ItemDetail/RevealedKeys.h"
#include "UI/Theme/HoverHighlight.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/InfoTip.h"

namespace drovane {

namespace {

constexpr double buttonDiameter = 28;

// The system's fixed-pitch face at the body text's pixel size, so revealing a secret changes the
// face but not the text size.
QFont monospacedBody() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(Theme::body().pixelSize());
    return font;
}

}  // namespace

FieldRowView::FieldRowView(ItemDetailRules::FieldRow row, RevealedKeys& revealed, CopiedMark& copied,
                           std::function<void(const QString&)> copy, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), revealed_(revealed), copied_(copied) {
    // Read once, here, for the alignment of the column and the buttons; applyLook asks again when
    // it chooses the line limit.
    const bool multiline = ItemDetailRules::isMultiline(row_.key);
    setMinimumHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 8, 12);
    layout->setSpacing(12);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* labelLine = new QHBoxLayout;
    labelLine->setSpacing(4);
    label_ = new QLabel(row_.label, this);
    label_->setFont(Theme::caption());
    labelLine->addWidget(label_);
    // The key must match the string that fieldRows gives the authenticator key's row, or the info
    // tip is not added.
    if (row_.key == QLatin1String("totpSeed")) {
        labelLine->addWidget(
            new InfoTip(ItemDetailRules::authenticatorKeyQuestion, ItemDetailRules::authenticatorKeyTip, this));
    }
    labelLine->addStretch();
    column->addLayout(labelLine);
    value_ = new FieldValueText(this);
    // Read out as the field's value: its name says which ("Username"), the text is what it holds.
    value_->setAccessibleName(row_.label);
    // Elision can change with a resize alone, when no shared state changes, so the tip follows
    // this signal and not only applyLook.
    connect(value_, &FieldValueText::elisionChanged, this, &FieldRowView::applyToolTip);
    column->addWidget(value_);
    layout->addLayout(column, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    if (row_.secret) {
        reveal_ = new IconButton(Codicon::eye, ItemDetailRules::revealHelp(row_.label, false), PillKind::ghost,
                                 buttonDiameter, this);
        // The eye only toggles the shared set; the row's look changes when RevealedKeys emits
        // changed, connected below.
        connect(reveal_, &IconButton::clicked, this, [this] { revealed_.toggle(row_.key); });
        buttons->addWidget(reveal_);
    }
    copy_ = new IconButton(Codicon::copy, ItemDetailRules::copyHelp(row_.label), PillKind::ghost, buttonDiameter, this);
    // The copy callback is moved into the lambda. It copies row_.value even while the value is
    // masked, then marks the row by its label, so any row with the same label shows the check too.
    connect(copy_, &IconButton::clicked, this, [this, copy = std::move(copy)] {
        copy(row_.value);
        copied_.mark(row_.label);
    });
    buttons->addWidget(copy_);
    layout->addLayout(buttons);
    // For notes and private keys, the column and the buttons align to the top, so the buttons stay
    // beside the first line of a tall value.
    layout->setAlignment(buttons, multiline ? Qt::AlignTop : Qt::AlignVCenter);
    layout->setAlignment(column, multiline ? Qt::AlignTop : Qt::AlignVCenter);

    HoverHighlight::install(this, 0);
    connect(&revealed_, &RevealedKeys::changed, this, &FieldRowView::applyLook);
    connect(&copied_, &CopiedMark::changed, this, &FieldRowView::applyLook);
    // The first call gives the value its text and line limit; nothing before this sets them.
    applyLook();
}

void FieldRowView::applyToolTip() {
    // The whole of a value cut short, for reading under the pointer; never for a secret, which shows whole once
    // revealed.
    if (row_.secret || !value_->isElided()) {
        // An empty tip is set, so a value that stops being shortened after the row widens loses
        // its tip.
        value_->setToolTip(QString());
        return;
    }
    value_->setToolTip(row_.value);
}

FieldRowView::~FieldRowView() { wipe(row_.value); }

bool FieldRowView::isShown() const { return !row_.secret || revealed_.contains(row_.key); }

void FieldRowView::applyLook() {
    const bool shown = isShown();
    // A revealed secret uses the monospaced face; masked bullets and non-secret fields use the
    // body font.
    QFont font = shown && row_.secret ? monospacedBody() : Theme::body();
    // The bullets are spaced 1 pixel apart; shown text gets no extra spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, shown ? 0 : 1);
    value_->setFont(font);
    // Two lines at most, except for notes and private keys; a secret the person revealed shows whole, however long.
    const bool unlimited = ItemDetailRules::isMultiline(row_.key) || (row_.secret && shown);
    // Example: a masked password shows twelve bullets with limit 2; once revealed, it shows its
    // text with limit 0, meaning no limit. A user name always gets limit 2, and notes get 0.
    value_->setValue(shown ? row_.value : ItemDetailRules::mask, unlimited ? 0 : 2);
    QPalette valuePalette = value_->palette();
    const QColor ink = shown ? Theme::primary() : Theme::secondary();
    // The ink is set on both WindowText and Text, covering whichever role the text widget paints
    // with.
    valuePalette.setColor(QPalette::WindowText, ink);
    valuePalette.setColor(QPalette::Text, ink);
    value_->setPalette(valuePalette);
    applyToolTip();
    // The label's colour is set again on every call, so the theme's current secondary colour
    // applies after a palette change.
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::WindowText, Theme::secondary());
    label_->setPalette(labelPalette);

    if (reveal_) {
        // The icon shows what a click will do: eyeClosed while the value is revealed, with the
        // help text switching to Hide.
        const bool revealed = revealed_.contains(row_.key);
        reveal_->setIcon(revealed ? Codicon::eyeClosed : Codicon::eye);
        reveal_->setHelp(ItemDetailRules::revealHelp(row_.label, revealed));
    }
    // Matches by label, the same string that the copy click passed to CopiedMark::mark.
    const bool copied = copied_.shows(row_.label);
    copy_->setIcon(copied ? Codicon::check : Codicon::copy);
    copy_->setHelp(copied ? ItemDetailRules::copiedHelp(row_.label) : ItemDetailRules::copyHelp(row_.label));
    copy_->setTint(copied ? LiveColor(&Theme::green) : LiveColor(&Theme::secondary));
}

void FieldRowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base handler runs first; a palette change then runs applyLook, which reads the theme
    // colours again.
    if (event->type() == QEvent::PaletteChange) applyLook();
}

}  // namespace drovane
