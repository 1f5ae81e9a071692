#include "UI/QuickAccess/QuickAccessSearchFace.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "QuickAccess/QuickAccessModel.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Icons/Icon.h"
#include "UI/QuickAccess/FaceField.h"
#include "UI/QuickAccess/KeyHint.h"
#include "UI/QuickAccess/QuickAccessRow.h"
#include "UI/Theme/FlowLayout.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"

namespace drovane {
namespace {

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    Theme::setColor(line, QPalette::Window, &Theme::hairline);
    return line;
}

QColor green() { return CategoryStyle::color(QStringLiteral("green")); }

}  // namespace

QuickAccessSearchFace::QuickAccessSearchFace(QuickAccessModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider());

    results_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(results_);
    rowsLayout_->setContentsMargins(8, 8, 8, 8);
    rowsLayout_->setSpacing(2);
    empty_ = new QLabel;
    empty_->setFont(Theme::body());
    empty_->setContentsMargins(16, 16, 16, 16);
    empty_->setAlignment(Qt::AlignCenter);
    rowsLayout_->addWidget(empty_);
    layout->addWidget(results_);

    layout->addWidget(divider());
    QWidget* footer = makeFooter();
    layout->addWidget(footer);
    // Each part keeps its own height: room the card has beyond them stays below them, never between the lines.
    for (int i = 0; i < layout->count(); ++i)
        layout->itemAt(i)->widget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The footer's height is that of its hints' lines at the card's width, which a fixed height would cut to one.
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addStretch(1);
    refresh();
}

QWidget* QuickAccessSearchFace::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    field_ = FaceField::add(row, Codicon::search, 20);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textEdited, &model_, &QuickAccessModel::setQuery);

    capsule_ = new QLabel;
    capsule_->setFont(Theme::caption());
    capsule_->setContentsMargins(8, 3, 8, 3);
    Theme::setStyleSheet(capsule_, [] {
        return QStringLiteral("QLabel { background: %1; border-radius: 9px; color: %2; }")
            .arg(Theme::hairline().name(QColor::HexArgb), Theme::secondary().name(QColor::HexArgb));
    });
    row->addWidget(capsule_);
    return header;
}

QWidget* QuickAccessSearchFace::makeFooter() {
    // Linux names the keys in full ("Ctrl+Return"), so the hints take more than one line: they wrap as whole hints,
    // in their order, "Esc close" never alone on the last line. The message line goes below them while there is a
    // message.
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);

    auto* hintsArea = new QWidget;
    auto* flow = new FlowLayout(12, 6, hintsArea);
    flow->setLastItemNeverAlone(true);
    copyHint_ = new KeyHint(QKeySequence(Qt::Key_Return), {});
    usernameHint_ = new KeyHint(QKeySequence(Qt::CTRL | Qt::Key_Return), QStringLiteral("copy username"));
    codeHint_ = new KeyHint(QKeySequence(Qt::META | Qt::Key_Return), QStringLiteral("copy one-time code"));
    typeHint_ = new KeyHint(QKeySequence(Qt::SHIFT | Qt::Key_Return), {});
    typeUsernameHint_ = new KeyHint(QKeySequence(Qt::ALT | Qt::Key_Return), QStringLiteral("type username"));
    closeHint_ = new KeyHint(QKeySequence(Qt::Key_Escape), QStringLiteral("close"));
    for (KeyHint* hint : {copyHint_, usernameHint_, codeHint_, typeHint_, typeUsernameHint_, closeHint_})
        flow->addWidget(hint);
    column->addWidget(hintsArea);

    // The message has lines of its own: typing errors are whole sentences, and the reason is in their middle.
    message_ = new WrappingLabel;
    message_->setFont(Theme::caption());
    messageIcon_ = new Icon(Codicon::check, 11);
    messageRow_ = new QWidget;
    auto* messageLine = new QHBoxLayout(messageRow_);
    messageLine->setContentsMargins(0, 0, 0, 0);
    messageLine->setSpacing(4);
    messageLine->addWidget(messageIcon_, 0, Qt::AlignTop);
    messageLine->addWidget(message_, 1);
    column->addWidget(messageRow_);
    return footer;
}

std::vector<KeyHint*> QuickAccessSearchFace::hints() const {
    std::vector<KeyHint*> shown;
    for (KeyHint* hint : {copyHint_, usernameHint_, codeHint_, typeHint_, typeUsernameHint_, closeHint_}) {
        if (!hint->isHidden()) shown.push_back(hint);
    }
    return shown;
}

void QuickAccessSearchFace::refresh() {
    if (field_->text() != model_.query()) field_->setText(model_.query());
    field_->setPlaceholderText(model_.prompt());
    field_->setAccessibleName(model_.prompt());
    const std::optional<QString> app = model_.appName();
    capsule_->setVisible(app.has_value());
    capsule_->setText(app.value_or(QString()));
    refreshRows();
    refreshFooter();
}

void QuickAccessSearchFace::refreshRows() {
    for (QuickAccessRow* row : rows_) {
        // Hidden at once: until its deferred deletion, a row left on screen would be drawn under its successor.
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const std::vector<ItemOverview> found = model_.results();
    empty_->setVisible(found.empty());
    empty_->setText(model_.emptyText());
    Theme::setTextColor(empty_, &Theme::secondary);
    for (const ItemOverview& item : found) {
        auto* row = new QuickAccessRow(item, model_.selected() == item.id(), model_);
        rowsLayout_->addWidget(row);
        // Shown now rather than at the next turn of the event loop, so that the card is measured with it.
        if (isVisible()) row->show();
        rows_.push_back(row);
    }
}

void QuickAccessSearchFace::refreshFooter() {
    copyHint_->setLabel(model_.copyHint());
    // Only what the selected item holds: a hint for a missing value promises a copy that gives nothing.
    usernameHint_->setVisible(model_.offersUsername());
    codeHint_->setVisible(model_.offersOneTimeCode());
    typeHint_->setLabel(model_.typeHint());
    typeHint_->setVisible(model_.showsTypingHints());
    typeUsernameHint_->setVisible(model_.showsTypingHints());

    const std::optional<QString>& error = model_.typeError();
    const std::optional<QString>& copied = model_.copiedTitle();
    const QString text = error ? *error : copied ? QStringLiteral("Copied from ") + *copied : QString();
    messageRow_->setVisible(!text.isEmpty());
    messageIcon_->setIcon(error ? Codicon::warning : Codicon::check);
    messageIcon_->setColor(error ? LiveColor(&Theme::orange) : LiveColor(green()));
    Theme::setTextColor(
        message_, error ? std::function<QColor()>(&Theme::orange) : [] { return Theme::textTint(green()); });
    message_->setText(text);
}

bool QuickAccessSearchFace::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Down:
            model_.move(+1);
            return true;
        case Qt::Key_Up:
            model_.move(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!key->isAutoRepeat()) model_.pressReturn(key->modifiers() & ~Qt::KeypadModifier);
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

}  // namespace drovane
