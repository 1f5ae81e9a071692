#pragma once
// The menu a right click opens on an editable line edit or text edit, as Qt builds it (its texts, shortcuts and which
// entries are enabled), but without asking the clipboard whether it holds text: Qt's own asks through its clipboard,
// which holds the window until the clipboard's owner answers (up to 5 s, or more, for one that has hung). Paste is
// offered whenever the field may be edited, and calls `paste`. Main thread only.

#include <functional>

class QMenu;
class QWidget;

namespace drovane::EditMenu {

// The menu for `field` (an editable QLineEdit, QTextEdit or QPlainTextEdit), owned by it; null for any other widget.
QMenu* forField(QWidget* field, std::function<void()> paste);

}  // namespace drovane::EditMenu
