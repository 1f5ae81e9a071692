#pragma once
// The quick-access card while the vault is locked or absent: the lock glyph, a masked field "Master password to
// unlock" (16 points) whose Return unlocks, a "Touch ID" button when the vault has a Touch ID slot, and a busy
// indicator that keeps its place; below them, in red, why the last unlock started here failed, with the password that
// failed selected in the field, so that typing replaces it. The field follows the model's password both ways, so when
// the model wipes it (the panel was hidden) the field is emptied too.

#include <QWidget>

class QLineEdit;

namespace drovane {

class BusyIndicator;
class ElidedLabel;
class PillButton;
class QuickAccessModel;

class QuickAccessLockedFace : public QWidget {
    Q_OBJECT
  public:
    explicit QuickAccessLockedFace(QuickAccessModel& model, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    PillButton* touchIDButton() const { return touchID_; }
    BusyIndicator* busyIndicator() const { return busy_; }
    ElidedLabel* error() const { return error_; }

    void refresh();

  private:
    QuickAccessModel& model_;
    QLineEdit* field_;
    PillButton* touchID_;
    BusyIndicator* busy_;
    ElidedLabel* error_;
};

}  // namespace drovane
