#pragma once
// The quick-access card while the vault is unlocked: the search field (20 points) with the remembered application's
// name in a capsule, at most eight result rows (or "No items yet" / "No matches"), and a footer of key hints (wrapped
// as whole hints) with the confirmation or error of the last action, wrapped whole. Keys in the field: ↓ and ↑ move the
// selection; Return with Shift types the main secret, with Alt the user name, with Meta copies the one-time code, with
// Ctrl the user name, alone the main secret; Esc reaches the panel. Shows the model; every decision is the model's.

#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace drovane {

class Icon;
class KeyHint;
class QuickAccessModel;
class QuickAccessRow;
class WrappingLabel;

class QuickAccessSearchFace : public QWidget {
    Q_OBJECT
  public:
    explicit QuickAccessSearchFace(QuickAccessModel& model, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* capsule() const { return capsule_; }
    QLabel* emptyLabel() const { return empty_; }
    WrappingLabel* message() const { return message_; }
    const std::vector<QuickAccessRow*>& rows() const { return rows_; }
    std::vector<KeyHint*> hints() const;

    // Takes the state the model holds now.
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeFooter();
    void refreshRows();
    void refreshFooter();

    QuickAccessModel& model_;
    QLineEdit* field_;
    QLabel* capsule_;
    QWidget* results_;
    QVBoxLayout* rowsLayout_;
    QLabel* empty_;
    std::vector<QuickAccessRow*> rows_;
    KeyHint* copyHint_;
    KeyHint* usernameHint_;
    KeyHint* codeHint_;
    KeyHint* typeHint_;
    KeyHint* typeUsernameHint_;
    KeyHint* closeHint_;
    QWidget* messageRow_;
    Icon* messageIcon_;
    WrappingLabel* message_;
};

}  // namespace drovane
