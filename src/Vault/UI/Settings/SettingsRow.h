#pragma once
// One row of a settings section: a label on the leading side and a control on the trailing side, both centred
// vertically. The label wraps when the row is narrow. Main thread only.

#include <QWidget>

class QLabel;

namespace drovane {

class SettingsRow : public QWidget {
    Q_OBJECT
  public:
    // `control` may be null (a row of text only); the row takes it.
    SettingsRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QWidget* control() const { return control_; }

  private:
    QLabel* label_;
    QWidget* control_;
};

}  // namespace drovane
