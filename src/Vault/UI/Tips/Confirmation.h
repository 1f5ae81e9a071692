#pragma once
// The confirmation of a destructive action: a window-modal message box over `parent` with a warning icon, the
// question as its title, `message` under it as wide as a sentence (at most two lines where it is long), the action's button styled as destructive (red, white text) and a plain
// Cancel without the style's icon, which is the default button (Return and Escape cancel). Deleted when it closes.
// The caller connects to the returned action button and opens the box. Main thread only.

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

namespace drovane::Confirmation {

struct Box {
    QMessageBox* box;
    QPushButton* action;
};

Box make(QWidget* parent, const QString& question, const QString& message, const QString& actionTitle);

}  // namespace drovane::Confirmation
