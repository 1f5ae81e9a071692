/*
 * A fixed-width card for naming something and choosing its icon and colour: a preview tile, a name
 * field and a style picker, above Cancel and a confirm button. Every change to the name or the
 * picker runs refresh, which repaints the preview and enables confirm only when the trimmed name
 * is not empty. Confirm, by the button or by Return in the name field, hands the trimmed name and
 * the picker's current icon and colour to onConfirm. Cancel only calls onCancel. The card never
 * closes itself, so the handlers decide what happens next.
 */
#include "UI/Look/LookEditorCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "Session/TypedText.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Inputs/PlainField.h"
#include "UI/Look/LookTile.h"
#include "UI/Look/StylePicker.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// The name field's surface: primary at 0.06 in a rounded rectangle of radius 8.
class FieldSurface : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Theme::continuousRoundedRect(QRectF(rect()), 8), Theme::withOpacity(Theme::primary(), 0.06));
    }
};

}  // namespace

LookEditorCard::LookEditorCard(const QString& title, const QString& confirmTitle, const QString& namePlaceholder,
                               ConfirmHandler onConfirm, std::function<void()> onCancel, const QString& name,
                               const QString& iconName, const QString& colorName, QWidget* parent)
    : QWidget(parent), onConfirm_(std::move(onConfirm)), onCancel_(std::move(onCancel)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Theme::headline());
    layout->addWidget(heading);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    preview_ = new LookTile(iconName, colorName, 36);
    nameRow->addWidget(preview_);
    // The line edit sits inside a painted surface 36 high with 12 of side margin, the same height
    // as the 36 preview tile, so the row lines up.
    auto* surface = new FieldSurface;
    surface->setFixedHeight(36);
    auto* surfaceLayout = new QHBoxLayout(surface);
    surfaceLayout->setContentsMargins(12, 0, 12, 0);
    nameField_ = new QLineEdit(name);
    PlainField::apply(nameField_);
    nameField_->setPlaceholderText(namePlaceholder);
    nameField_->setAccessibleName(namePlaceholder);
    surfaceLayout->addWidget(nameField_);
    nameRow->addWidget(surface, 1);
    layout->addLayout(nameRow);

    // The picker starts on the same icon and colour as the preview, so the tile and the picker
    // agree before any change is made.
    picker_ = new StylePicker(iconName, colorName, 8, CategoryStyle::allIconNames());
    layout->addWidget(picker_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new PillButton(QStringLiteral("Cancel"), Codicon::close, PillKind::ghost, true);
    confirm_ = new PillButton(confirmTitle, Codicon::check, PillKind::primary, true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
    setFixedWidth(300);

    // onCancel may be empty; a click then does nothing.
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
    });
    connect(confirm_, &QAbstractButton::clicked, this, &LookEditorCard::confirm);
    // Return in the name field confirms just like the button, so it passes through the same
    // empty-name check in confirm.
    connect(nameField_, &QLineEdit::returnPressed, this, &LookEditorCard::confirm);
    connect(nameField_, &QLineEdit::textChanged, this, &LookEditorCard::refresh);
    connect(picker_, &StylePicker::iconNameChanged, this, &LookEditorCard::refresh);
    connect(picker_, &StylePicker::colorNameChanged, this, &LookEditorCard::refresh);
    // The first refresh runs before any edit, so a card that opens with an empty name starts with
    // confirm disabled.
    refresh();
}

QString LookEditorCard::trimmedName(const QString& name) { return TypedText::trimmed(name); }

void LookEditorCard::refresh() {
    preview_->setLook(picker_->iconName(), picker_->colorName());
    // A name made only of spaces trims to empty and keeps confirm off.
    confirm_->setEnabled(!trimmedName(nameField_->text()).isEmpty());
}

void LookEditorCard::confirm() {
    const QString name = trimmedName(nameField_->text());
    // The check is repeated here because Return reaches confirm even while the button is disabled.
    // An empty handler also makes confirm do nothing.
    if (name.isEmpty() || !onConfirm_) return;
    onConfirm_(name, picker_->iconName(), picker_->colorName());
}

void LookEditorCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus goes to the name field every time the card is shown, not only the first time.
    nameField_->setFocus(Qt::OtherFocusReason);
}

}  // namespace drovane
