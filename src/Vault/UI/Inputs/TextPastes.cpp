#include "UI/Inputs/TextPastes.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolTip>
#include <algorithm>
#include <type_traits>

#include "Platform/ClipboardImage.h"
#include "Platform/ClipboardText.h"
#include "Platform/DroppedData.h"
#include "Session/Executor.h"
#include "Session/PasswordBytes.h"
#include "UI/Inputs/EditMenu.h"
#include "UI/Tips/ToolTips.h"

namespace drovane {

const QString TextPastes::ownerSilentText = QStringLiteral("The clipboard's owner did not send the text.");
const QString TextPastes::tooLargeText = QStringLiteral("The clipboard's text is too large to paste.");
const QString TextPastes::tooManyTypesText =
    QStringLiteral("The clipboard's owner offers too many types of data to find its text.");
const QString TextPastes::dropSourceSilentText =
    QStringLiteral("The program the text was dragged from did not send it.");
const QString TextPastes::dropTooLargeText = QStringLiteral("The dropped text is too large to paste.");
const QString TextPastes::dropTooManyTypesText =
    QStringLiteral("The program the text was dragged from offers too many types of data to find its text.");

namespace {

using Selection = X11SelectionReader::Selection;
using Text = ClipboardText::Text;

// How long a word under the field stays, unless the person goes on first.
constexpr int wordMilliseconds = 6000;

// Marks a field whose drops of files and images another widget takes.
constexpr char imageDropsElsewhere[] = "drovaneImageDropsElsewhere";

// Whether a drag or drop offers one of the forms of text that are fetched.
bool offersText(const QMimeData& data) {
    const QStringList formats = data.formats();
    return std::any_of(formats.begin(), formats.end(), &ClipboardText::isText);
}

// The editable field `object` is, or whose viewport it is; null for anything else.
QWidget* editableField(QObject* object) {
    if (auto* line = qobject_cast<QLineEdit*>(object)) return line->isReadOnly() || !line->isEnabled() ? nullptr : line;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
        widget = area;
    if (!widget->isEnabled()) return nullptr;
    if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->isReadOnly() ? nullptr : text;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->isReadOnly() ? nullptr : plain;
    return nullptr;
}

// Puts `text` into `field` at its cursor, over its selection, as Qt's paste does.
void put(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (!text.isEmpty() || line->hasSelectedText()) line->insert(text);
    } else if (auto* edit = qobject_cast<QTextEdit*>(field)) {
        edit->insertPlainText(text);
        edit->ensureCursorVisible();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->insertPlainText(text);
        plain->ensureCursorVisible();
    }
}

// Moves the cursor of a text edit to where its viewport was clicked, as Qt does before a middle click's paste.
void placeCursor(QWidget* field, QPoint inViewport) {
    if (auto* edit = qobject_cast<QTextEdit*>(field)) edit->setTextCursor(edit->cursorForPosition(inViewport));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->setTextCursor(plain->cursorForPosition(inViewport));
}

void say(QWidget* field, const QString& words) {
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), ToolTips::fitted(words), field, QRect(),
                       wordMilliseconds);
}

}  // namespace

TextPastes::TextPastes(Executor& fetcher, QObject* parent) : QObject(parent), fetcher_(fetcher) {
    standIn_.setText(QStringLiteral(" "));
    if (ClipboardImage::readsInTheBackground()) QCoreApplication::instance()->installEventFilter(this);
}

TextPastes::~TextPastes() { stop_.request_stop(); }

void TextPastes::leaveImageDrops(QWidget* field) { field->setProperty(imageDropsElsewhere, true); }

void TextPastes::paste(QWidget* field, Selection selection) {
    start(
        field, [selection](std::stop_token cancel) { return ClipboardText::take(selection, cancel); },
        {ownerSilentText, tooLargeText, tooManyTypesText}, std::nullopt);
}

void TextPastes::drop(QWidget* field, QWidget* receiver, QPointF position, X11Drop drop) {
    // As Qt's drop: the text goes where it was dropped, and the field takes the focus, the window's own if it is not
    // in front. Both before the paste starts, which either would call off.
    const QPoint point = position.toPoint();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setCursorPosition(line->cursorPositionAt(point));
    } else {
        // A text edit's drags land on its viewport.
        auto* viewport = static_cast<QAbstractScrollArea*>(field)->viewport();
        placeCursor(field, receiver == viewport ? point : viewport->mapFrom(receiver, point));
    }
    field->setFocus(Qt::OtherFocusReason);
    Fetch fetch = [offer = drop.offer()](std::stop_token cancel) { return ClipboardText::takeDropped(offer, cancel); };
    start(field, std::move(fetch), {dropSourceSilentText, dropTooLargeText, dropTooManyTypesText}, std::move(drop));
}

void TextPastes::start(QWidget* field, Fetch fetch, const Words& words, std::optional<X11Drop> from) {
    callOff();
    stop_ = std::stop_source();
    const quint64 paste = ++pastes_;
    awaited_ = paste;
    drop_ = std::move(from);
    watch(field);
    fetcher_.run(
        this, WorkPriority::userInitiated,
        [fetch = std::move(fetch), cancel = stop_.get_token()] { return fetch(cancel); },
        [this, paste, target = QPointer<QWidget>(field), words](Outcome<Text> outcome) {
            if (paste != awaited_) return;  // called off; its bytes are wiped as they go
            // Refused as it goes, unless the text goes in.
            std::optional<X11Drop> from = std::exchange(drop_, std::nullopt);
            settle();
            Text text;
            try {
                text = std::move(outcome.value());
            } catch (const std::exception&) {
                return;  // nothing fetched
            }
            // Nothing has moved on since it was asked for; the field may have been made read-only meanwhile.
            if (!target || editableField(target) != target || target->window()->focusWidget() != target) return;
            switch (text.outcome) {
                case Text::Outcome::read: {
                    const auto* bytes = reinterpret_cast<const char*>(text.bytes.data());
                    QString pasted = text.latin1 ? QString::fromLatin1(bytes, qsizetype(text.size))
                                                 : QString::fromUtf8(bytes, qsizetype(text.size));
                    put(target, pasted);
                    wipe(pasted);
                    if (from) from->finish(true);
                    return;
                }
                case Text::Outcome::ownerSilent:
                    return say(target, words.ownerSilent);
                case Text::Outcome::tooLarge:
                    return say(target, words.tooLarge);
                case Text::Outcome::tooManyTypes:
                    return say(target, words.tooManyTypes);
                case Text::Outcome::none:
                case Text::Outcome::cancelled:
                    return;
            }
        });
}

void TextPastes::watch(QWidget* field) {
    field_ = field;
    const auto callItOff = [this] { callOff(); };
    watched_.push_back(connect(field, &QObject::destroyed, this, callItOff));
    const auto watchChanges = [&](auto* edit) {
        using Edit = std::remove_pointer_t<decltype(edit)>;
        watched_.push_back(connect(edit, &Edit::textChanged, this, callItOff));
        watched_.push_back(connect(edit, &Edit::cursorPositionChanged, this, callItOff));
        watched_.push_back(connect(edit, &Edit::selectionChanged, this, callItOff));
    };
    if (auto* line = qobject_cast<QLineEdit*>(field)) watchChanges(line);
    if (auto* edit = qobject_cast<QTextEdit*>(field)) watchChanges(edit);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) watchChanges(plain);
}

void TextPastes::callOff() {
    if (awaited_ == 0) return;
    stop_.request_stop();  // wakes the fetch's wait on the owner: it returns at once
    settle();
}

void TextPastes::settle() {
    awaited_ = 0;
    drop_.reset();
    field_ = nullptr;
    for (const QMetaObject::Connection& connection : watched_) disconnect(connection);
    watched_.clear();
}

bool TextPastes::eventFilter(QObject* watched, QEvent* event) {
    if (awaited_ != 0 && watched == field_.data()) {
        // The person moves on: Escape (its shortcut, as a sheet's Cancel takes it, or the key itself), or the focus
        // going elsewhere. A popup over the field (its own menu, a completion) leaves it where it was.
        const QEvent::Type type = event->type();
        if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            callOff();
        if (type == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) callOff();
    }
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return judgeDrag(watched, event);
        case QEvent::Drop:
            return takeDrop(watched, event);
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->matches(QKeySequence::Paste)) return false;
            QWidget* field = editableField(watched);
            if (!field) return false;
            const bool primary =
                key->key() == Qt::Key_Insert && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
            paste(field, primary ? Selection::primary : Selection::clipboard);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::MiddleButton) return false;
            QWidget* field = editableField(watched);
            if (!field) return false;
            if (auto* line = qobject_cast<QLineEdit*>(field))
                line->deselect();  // its press put the cursor where it was clicked
            else
                placeCursor(field, mouse->position().toPoint());
            paste(field, Selection::primary);
            return true;
        }
        case QEvent::ContextMenu: {
            QWidget* field = editableField(watched);
            if (!field || field->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
            QMenu* menu = EditMenu::forField(field, [this, field] { paste(field, Selection::clipboard); });
            if (!menu) return false;
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        default:
            return false;
    }
}

bool TextPastes::judgeDrag(QObject* watched, QEvent* event) {
    auto* drag = static_cast<QDragMoveEvent*>(event);
    QWidget* field = editableField(watched);
    // Line edits judge by the types alone, as do drags of this program's own data and the stand-in below.
    if (!field || qobject_cast<QLineEdit*>(field) || drag->source() || drag->mimeData() == &standIn_) return false;
    if (!offersText(*drag->mimeData())) {
        drag->ignore();
        return true;
    }
    // The same drag with text in hand: the edit shows where the text would go, and takes it or not.
    const auto judge = [&](auto standIn) {
        QCoreApplication::sendEvent(watched, &standIn);
        drag->setDropAction(standIn.dropAction());
        drag->setAccepted(standIn.isAccepted());
    };
    const QPoint point = drag->position().toPoint();
    if (event->type() == QEvent::DragEnter)
        judge(QDragEnterEvent(point, drag->possibleActions(), &standIn_, drag->buttons(), drag->modifiers()));
    else
        judge(QDragMoveEvent(point, drag->possibleActions(), &standIn_, drag->buttons(), drag->modifiers()));
    return true;
}

bool TextPastes::takeDrop(QObject* watched, QEvent* event) {
    auto* dropEvent = static_cast<QDropEvent*>(event);
    const auto* dropped = qobject_cast<const DroppedData*>(dropEvent->mimeData());
    QWidget* field = editableField(watched);
    if (!dropped || !field) return false;  // a drop of this program's own data is Qt's
    if (field->property(imageDropsElsewhere).toBool() && ClipboardImage::offersImage(*dropped)) return false;
    if (!offersText(*dropped)) return false;  // nothing taken: refused
    std::optional<X11Drop> taken = dropped->take();
    if (!taken) return false;
    dropEvent->acceptProposedAction();
    // The field forgets the drag, as at a leave: the mark of where it would go.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(watched, &leave);
    drop(field, static_cast<QWidget*>(watched), dropEvent->position(), std::move(*taken));
    return true;
}

}  // namespace drovane
