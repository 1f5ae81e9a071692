/*
 * Builds the row's caption, code label, countdown ring and copy button, then drives them from two
 * sources: a scheduled tick once a second that recomputes code and ring, and the copied mark's
 * changed signal that swaps the copy button's icon and help. The copy handler copies code_ as tick
 * last set it. The constructor therefore calls tick once before the button can be clicked and
 * before the repeating call is scheduled.
 */
#include "UI/ItemDetail/OneTimeCodeRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "UI/Buttons/IconButton.h"
#include "UI/ItemDetail/CodeDisplay.h"
#include "UI/ItemDetail/CopiedMark.h"
#include "UI/ItemDetail/CountdownRing.h"
#include "UI/ItemDetail/FieldRows.h"
#include "UI/Theme/HoverHighlight.h"
#include "UI/Theme/Theme.h"

namespace drovane {

OneTimeCodeRow::OneTimeCodeRow(TOTP totp, Scheduler& scheduler, std::function<Timestamp()> clock, CopiedMark& copied,
                               std::function<void(const QString&)> copy, QWidget* parent)
    : QWidget(parent), totp_(std::move(totp)), clock_(std::move(clock)), copied_(copied) {
    setMinimumHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 8, 12);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* caption = new QLabel(ItemDetailRules::oneTimeCodeLabel, this);
    caption->setFont(Theme::caption());
    Theme::setTextColor(caption, &Theme::secondary);
    column->addWidget(caption);
    auto* codeLine = new QHBoxLayout;
    codeLine->setSpacing(8);
    codeLabel_ = new QLabel(this);
    QFont codeFont = Theme::weighted(Theme::body(), QFont::Light);
    codeFont.setPixelSize(22);
    codeLabel_->setFont(codeFont);
    codeLine->addWidget(codeLabel_);
    ring_ = new CountdownRing(this);
    codeLine->addWidget(ring_);
    codeLine->addStretch();
    column->addLayout(codeLine);
    layout->addLayout(column, 1);

    copy_ = new IconButton(Codicon::copy, ItemDetailRules::copyHelp(ItemDetailRules::oneTimeCodeLabel), PillKind::ghost,
                           28, this);
    // The copy function is moved into the lambda, so the row owns it. A click copies the bare
    // digits in code_, not the grouped text the label shows, then names this row in the copied
    // mark for applyCopied to pick up.
    connect(copy_, &IconButton::clicked, this, [this, copy = std::move(copy)] {
        copy(code_);
        copied_.mark(ItemDetailRules::oneTimeCodeLabel);
    });
    layout->addWidget(copy_);

    HoverHighlight::install(this, 0);
    connect(&copied_, &CopiedMark::changed, this, &OneTimeCodeRow::applyCopied);
    // The first tick and the first mark check run at once, so the row never starts with an empty
    // label or a wrong icon. The repeating call is stored in ticks_, a member, so it lives as long
    // as the row does.
    tick();
    applyCopied();
    ticks_ = scheduler.callEvery(1, [this] { tick(); });
}

void OneTimeCodeRow::tick() {
    // One clock reading feeds both the code and the ring, so at a period boundary they cannot show
    // different periods.
    const Timestamp now = clock_();
    code_ = QString::fromStdString(totp_.code(now));
    const QString shown = ItemDetailRules::groupedCode(code_);
    // The label is touched only when the grouped text changes, so most ticks within a period leave
    // the text and its accessible name alone.
    if (codeLabel_->text() != shown) {
        codeLabel_->setText(shown);
        // A label's name is what a screen reader reads of it: the code, with the name of what it is.
        codeLabel_->setAccessibleName(ItemDetailRules::oneTimeCodeLabel + QStringLiteral(" ") + shown);
    }
    ring_->setRemaining(totp_.secondsRemaining(now), totp_.period());
}

void OneTimeCodeRow::applyCopied() {
    const bool copied = copied_.shows(ItemDetailRules::oneTimeCodeLabel);
    copy_->setIcon(copied ? Codicon::check : Codicon::copy);
    // The changed name is what a screen reader says after the copy.
    copy_->setHelp(copied ? ItemDetailRules::copiedHelp(ItemDetailRules::oneTimeCodeLabel)
                          : ItemDetailRules::copyHelp(ItemDetailRules::oneTimeCodeLabel));
}

}  // namespace drovane
