/*
 * Builds the look card as a pure view of MenuLookStore. Picker signals and Reset write into the
 * store, and the store's changed signal runs showStoredLook, which pushes the stored look back
 * into the preview, picker, Reset visibility and pulse. The constructor reads the look once to
 * build the widgets, then calls showStoredLook so every part starts in line with the store.
 */
#include "UI/Main/MenuLookCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Main/MenuLookStore.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Look/StylePicker.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MenuLookCard::MenuLookCard(MenuEntry entry, std::function<void()> onDone, MenuLookStore& looks, QWidget* parent)
    : QWidget(parent), entry_(entry), onDone_(std::move(onDone)), looks_(looks) {
    const MenuLook look = looks_.look(entry_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // The store's revision is the preview's pulse: any change of any look replays it once.
    pulse_ = new IconPulse(looks_.revision(), this);
    // The preview replays its glyph whenever pulse_ takes a new value, which showStoredLook sets
    // from the store's revision.
    preview_ = new MotionTile(look.icon, look.color, previewSize, pulse_);
    header->addWidget(preview_, 0, Qt::AlignVCenter);
    title_ = new QLabel(entry_.title());
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::headline());
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    reset_ = new PillButton(QStringLiteral("Reset"), Codicon::refresh, PillKind::ghost, true);
    header->addWidget(reset_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    // The picker shows every icon name from CategoryStyle in 8 columns.
    picker_ = new StylePicker(look.icon, look.color, 8, CategoryStyle::allIconNames());
    layout->addWidget(picker_);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    done_ = new PillButton(QStringLiteral("Done"), Codicon::check, PillKind::primary, true);
    footer->addWidget(done_);
    layout->addLayout(footer);
    setFixedWidth(width);

    connect(picker_, &StylePicker::iconNameChanged, this,
            [this](const QString& icon) { looks_.set(entry_, icon, std::nullopt); });
    connect(picker_, &StylePicker::colorNameChanged, this,
            [this](const QString& color) { looks_.set(entry_, std::nullopt, color); });
    connect(reset_, &QAbstractButton::clicked, this, [this] { looks_.reset(entry_); });
    connect(done_, &QAbstractButton::clicked, this, [this] {
        // onDone_ may be empty, in which case Done does nothing.
        if (onDone_) onDone_();
    });
    // Any change to any entry's look lands here too, which is why the preview pulses for every
    // look change and not only this entry's.
    connect(&looks_, &MenuLookStore::changed, this, &MenuLookCard::showStoredLook);
    showStoredLook();
}

void MenuLookCard::showStoredLook() {
    const MenuLook look = looks_.look(entry_);
    preview_->setLook(look.icon, look.color);
    {
        // Showing the stored look is no pick of the user's.
        const QSignalBlocker quiet(picker_);
        picker_->setIconName(look.icon);
        picker_->setColorName(look.color);
    }
    // Reset is offered only while the entry differs from its default.
    reset_->setVisible(looks_.isCustomised(entry_));
    pulse_->setValue(looks_.revision());
}

}  // namespace drovane
