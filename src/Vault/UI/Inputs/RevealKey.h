#pragma once
// The eye beside a secret field stays out of the Tab chain: Tab goes from one field to the next, and a space typed
// into a passphrase never lands on the eye. The keyboard reaches the eye through a key of its own (Ctrl+H, as
// password managers on this desktop use it) pressed while the field has focus, and the pointer by clicking it.

#include <QKeySequence>

class QAbstractButton;
class QShortcut;
class QWidget;

namespace drovane::RevealKey {

QKeySequence sequence();

// Takes `eye` out of the Tab chain and lets the key press it while `field` has focus (and the eye is shown and
// enabled). The field's accessible description names the key. Returns the shortcut (owned by `field`).
QShortcut* attach(QWidget* field, QAbstractButton* eye);

}  // namespace drovane::RevealKey
