/*
 * A capsule that paints its own fill and border around a row of a search glyph, a QLineEdit, a
 * shortcut hint and a clear button. The text lives in MainWindowState. Edits and the clear button
 * write the query, and showQuery copies it back into the edit on every queryChanged, showing the
 * hint only when the text is empty and the clear button otherwise. An event filter on the edit
 * handles Escape, Down and Return and repaints on focus changes.
 */
#include "UI/Main/SearchField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "Main/MainWindowState.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Inputs/PlainField.h"
#include "UI/Theme/Theme.h"

namespace drovane {

SearchField::SearchField(MainWindowState& state, const QString& shortcutHint, QWidget* parent)
    : QWidget(parent), state_(state) {
    setFixedHeight(height);
    setMaximumWidth(widest);
    // It grows with the band up to 380 points wide and stays 30 points high.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    auto* glyph = new Icon(Codicon::search, 13, this);
    glyph->setColor(&Theme::secondary);
    row->addWidget(glyph);

    edit_ = new QLineEdit(this);
    PlainField::apply(edit_);
    edit_->setPlaceholderText(QStringLiteral("Search"));
    edit_->setAccessibleName(QStringLiteral("Search"));
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);

    hint_ = new QLabel(shortcutHint, this);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setFont(Theme::caption());
    Theme::setTextColor(hint_, &Theme::tertiary);
    row->addWidget(hint_);

    clear_ = new IconButton(Codicon::close, QStringLiteral("Clear"), PillKind::ghost, 22, this);
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    // The clear button is not a focus stop, so clicking it leaves the focus where it was.
    clear_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(clear_);

    // textEdited fires only for the user's typing, so the setText call in showQuery does not write
    // the query back.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setQuery(text.toStdString()); });
    connect(clear_, &IconButton::clicked, this, [this] { state_.setQuery({}); });
    connect(&state_, &MainWindowState::queryChanged, this, &SearchField::showQuery);
    showQuery();
}

void SearchField::focusSearch() { edit_->setFocus(Qt::ShortcutFocusReason); }

bool SearchField::hasSearchFocus() const { return edit_->hasFocus(); }

void SearchField::showQuery() {
    const QString query = QString::fromStdString(state_.query());
    // The text is replaced only when it differs, so the edit's own keystrokes keep the cursor
    // position.
    if (edit_->text() != query) edit_->setText(query);
    hint_->setVisible(query.isEmpty());
    clear_->setVisible(!query.isEmpty());
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Keys on the keypad carry KeypadModifier, so keypad Enter still counts as a plain
            // key.
            const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
            if (plain && key->key() == Qt::Key_Escape) {
                state_.setQuery({});
                edit_->clearFocus();
                // The key is consumed so the edit never sees it.
                return true;
            }
            if (plain && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                state_.requestResults();
                return true;
            }
        }
        // A focus change switches the border's width and colour. The event is not consumed, so the
        // edit still gets it.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    }
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = edit_->hasFocus();
    const double border = focused ? 1.5 : 1;
    // Inset by half the border so the stroke stays inside the widget. At 30 high, a 1-point border
    // gives a 29-high capsule with radius 14.5; focused, 28.5 high with radius 14.25.
    const QRectF capsule = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const QPainterPath shape = Theme::continuousRoundedRect(capsule, capsule.height() / 2);
    painter.fillPath(shape, Theme::fieldFill(focused));
    painter.setPen(QPen(focused ? Theme::accentColor() : Theme::hairline(), border));
    painter.drawPath(shape);
}

}  // namespace drovane
