#pragma once
// The centred placeholder where a list or page has nothing to show: a 32-point glyph (tertiary), the title
// (headline, secondary) and an optional message (caption, secondary), centred in all the room it is given. The
// texts wrap within its width and the state asks for the height the wrapped lines need.

#include <QWidget>
#include <optional>

#include "UI/Icons/Codicon.h"

class QLabel;

namespace drovane {

class EmptyState : public QWidget {
    Q_OBJECT
  public:
    EmptyState(Codicon icon, const QString& title, std::optional<QString> message, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }  // null without a message
    // Puts `action` (a button the state offers) centred under the texts; the state takes it.
    void addAction(QWidget* action);

  private:
    void applyColours();

    class Icon* icon_;
    QLabel* title_;
    QLabel* message_ = nullptr;
};

}  // namespace drovane
