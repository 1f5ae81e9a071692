#pragma once
// The sheet the lock screen opens from "Connect an existing vault" until the real one is built: it says that
// connecting is not available yet and closes with its one button. Window-modal over the lock screen's window.

#include <QDialog>

namespace drovane {

class PillButton;

class ConnectSheetPlaceholder : public QDialog {
    Q_OBJECT
  public:
    explicit ConnectSheetPlaceholder(QWidget* parent = nullptr);

    PillButton* closeButton() const { return close_; }

  private:
    PillButton* close_;
};

}  // namespace drovane
