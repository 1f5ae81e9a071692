/*
 * Builds context menus for line and text edits from plain actions, each enabled by asking the
 * widget itself. Paste is left always enabled and is routed to the caller's function. Every menu
 * is parented to its field.
 */
#include "UI/Inputs/EditMenu.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>

namespace drovane::EditMenu {

namespace {

// An entry's text in Qt's own words (and their translations): `context` is the class Qt's menu is made by.
QString entry(const char* context, const char* text, QKeySequence::StandardKey key = QKeySequence::UnknownKey) {
    // Looking the text up under Qt's own class as context reuses any translation Qt installed for
    // its menu; without one, the English source text is used, mnemonic ampersand included.
    QString title = QCoreApplication::translate(context, text);
    if (key != QKeySequence::UnknownKey && QGuiApplication::styleHints()->showShortcutsInContextMenus())
        title += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    return title;
}

void add(QMenu* menu, const QString& title, bool enabled, std::function<void()> act) {
    QAction* action = menu->addAction(title);
    action->setEnabled(enabled);
    // The menu is the connection's context, so the lambda capturing the field is dropped along
    // with the menu.
    QObject::connect(action, &QAction::triggered, menu, std::move(act));
}

QMenu* forLine(QLineEdit* line, const std::function<void()>& paste) {
    constexpr char context[] = "QLineEdit";
    auto* menu = new QMenu(line);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool shown = line->echoMode() == QLineEdit::Normal;  // a password's characters are never copied
    add(menu, entry(context, "&Undo", QKeySequence::Undo), line->isUndoAvailable(), [line] { line->undo(); });
    add(menu, entry(context, "&Redo", QKeySequence::Redo), line->isRedoAvailable(), [line] { line->redo(); });
    menu->addSeparator();
    add(menu, entry(context, "Cu&t", QKeySequence::Cut), shown && line->hasSelectedText(), [line] { line->cut(); });
    add(menu, entry(context, "&Copy", QKeySequence::Copy), shown && line->hasSelectedText(), [line] { line->copy(); });
    add(menu, entry(context, "&Paste", QKeySequence::Paste), true, paste);
    // Delete has no standard key, so no shortcut is shown.
    add(menu, entry(context, "Delete"), line->hasSelectedText(), [line] { line->del(); });
    menu->addSeparator();
    // Enabled only when there is text and not all of it is selected; five characters with five
    // selected disables it.
    add(menu, entry(context, "Select All", QKeySequence::SelectAll),
        !line->text().isEmpty() && line->selectedText().size() != line->text().size(), [line] { line->selectAll(); });
    return menu;
}

// QTextEdit and QPlainTextEdit have the same slots, though no common class with them.
template <typename Edit>
QMenu* forText(Edit* edit, const std::function<void()>& paste) {
    constexpr char context[] = "QWidgetTextControl";
    auto* menu = new QMenu(edit);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    QTextDocument* document = edit->document();
    const bool selected = edit->textCursor().hasSelection();
    add(menu, entry(context, "&Undo", QKeySequence::Undo), document->isUndoAvailable(), [edit] { edit->undo(); });
    add(menu, entry(context, "&Redo", QKeySequence::Redo), document->isRedoAvailable(), [edit] { edit->redo(); });
    menu->addSeparator();
    add(menu, entry(context, "Cu&t", QKeySequence::Cut), selected, [edit] { edit->cut(); });
    add(menu, entry(context, "&Copy", QKeySequence::Copy), selected, [edit] { edit->copy(); });
    add(menu, entry(context, "&Paste", QKeySequence::Paste), true, paste);
    // There is no delete slot on these edits, so the selection is removed through a copy of the
    // cursor, which still edits the shared document.
    add(menu, entry(context, "Delete"), selected, [edit] { edit->textCursor().removeSelectedText(); });
    menu->addSeparator();
    add(menu, entry(context, "Select All", QKeySequence::SelectAll), !document->isEmpty(),
        [edit] { edit->selectAll(); });
    return menu;
}

}  // namespace

QMenu* forField(QWidget* field, std::function<void()> paste) {
    // qobject_cast yields null for other classes, so each test falls through to the next.
    // QTextEdit and QPlainTextEdit are unrelated, so neither one catches the other.
    if (auto* line = qobject_cast<QLineEdit*>(field)) return forLine(line, paste);
    if (auto* text = qobject_cast<QTextEdit*>(field)) return forText(text, paste);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return forText(plain, paste);
    return nullptr;
}

}  // namespace drovane::EditMenu
