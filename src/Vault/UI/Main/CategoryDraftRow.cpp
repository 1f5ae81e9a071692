/*
 * Keeps a CategoryDraft in step with its controls: user edits in the name field and picks in the
 * popup style picker write into draft_ and emit draftChanged, while Return and Escape hand control
 * back through onCommit and onCancel. Focus is returned to the name field by a delayed call after
 * construction and by the popup's close callback, both guarded by QPointer.
 */
#include "UI/Main/CategoryDraftRow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "UI/Look/LookTile.h"
#include "UI/Look/StylePicker.h"
#include "UI/Look/StylePickerCard.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// A borderless button whose face is the look tile inside it.
class TileButton : public QAbstractButton {
  public:
    explicit TileButton(LookTile* tile) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tile);
        setCursor(Qt::PointingHandCursor);
        // No focus on click, so choosing a look never takes the focus from the name field.
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    // Paints nothing; the tile inside is the whole face.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

CategoryDraftRow::CategoryDraftRow(CategoryDraft draft, Scheduler& scheduler,
                                   std::function<void(const CategoryDraft&)> onCommit, std::function<void()> onCancel,
                                   QWidget* parent)
    : QWidget(parent), draft_(std::move(draft)), onCommit_(std::move(onCommit)), onCancel_(std::move(onCancel)) {
    setFixedHeight(height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);

    tile_ = new LookTile(draft_.iconName, draft_.colorName, 22);
    styleButton_ = new TileButton(tile_);
    styleButton_->setToolTip(QStringLiteral("Choose icon and colour"));
    styleButton_->setAccessibleName(QStringLiteral("Choose icon and colour"));
    connect(styleButton_, &QAbstractButton::clicked, this, &CategoryDraftRow::chooseStyle);

    nameField_ = new QLineEdit(draft_.name);
    nameField_->setFrame(false);
    nameField_->setPlaceholderText(QStringLiteral("Name, then Return"));
    nameField_->setFont(Theme::body());
    nameField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    nameField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    nameField_->installEventFilter(this);
    // textEdited, not textChanged, so only the user's typing reaches the draft.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        draft_.name = text;
        emit draftChanged();
    });
    connect(nameField_, &QLineEdit::returnPressed, this, [this] {
        // The draft goes out as typed, untrimmed.
        if (onCommit_) onCommit_(draft_);
    });

    layout->addWidget(styleButton_, 0, Qt::AlignVCenter);
    layout->addWidget(nameField_, 1, Qt::AlignVCenter);

    QPointer<QLineEdit> field = nameField_;
    // The QPointer makes the delayed call do nothing if the field is gone by then.
    focusCall_ = scheduler.callAfter(
        focusDelay,
        [field] {
            if (field) field->setFocus(Qt::OtherFocusReason);
        },
        ClockKind::continuous);
}

void CategoryDraftRow::setLook(const QString& iconName, const QString& colorName) {
    // A pick that repeats the current look emits nothing.
    if (iconName == draft_.iconName && colorName == draft_.colorName) return;
    draft_.iconName = iconName;
    draft_.colorName = colorName;
    tile_->setLook(iconName, colorName);
    emit draftChanged();
}

void CategoryDraftRow::chooseStyle() {
    QPointer<QLineEdit> field = nameField_;
    MenuPanelController::shared().showContent(
        this, Placement::beside,
        [field] {
            if (field) field->setFocus(Qt::OtherFocusReason);
        },
        [this](auto) {
            // The card is built from the current draft, so reopening shows the latest look; each
            // signal replaces one half of the look and keeps the other from draft_.
            auto* card = new StylePickerCard(draft_.iconName, draft_.colorName);
            connect(card->picker(), &StylePicker::iconNameChanged, this,
                    [this](const QString& name) { setLook(name, draft_.colorName); });
            connect(card->picker(), &StylePicker::colorNameChanged, this,
                    [this](const QString& name) { setLook(draft_.iconName, name); });
            return card;
        });
}

bool CategoryDraftRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (onCancel_) onCancel_();
        // Returning true swallows Escape, so the line edit never handles it itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CategoryDraftRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A rounded fill of the primary colour at 0.06 opacity marks the row as a draft.
    painter.fillPath(Theme::continuousRoundedRect(rect(), 8), Theme::withOpacity(Theme::primary(), 0.06));
}

}  // namespace drovane
