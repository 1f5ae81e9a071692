#pragma once
// One row of a settings section: a leading part (a label in the body font, or any widget such as an icon beside a
// text) and, at the trailing edge, an optional control. note() makes the explanatory labels the pages put in rows
// and below sections (caption font, secondary colour, wrapped). Main thread only.

#include <QWidget>

class QLabel;

namespace drovane {

class SettingsRow : public QWidget {
    Q_OBJECT
  public:
    // `control` may be null.
    SettingsRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
    SettingsRow(QWidget* leading, QWidget* control, QWidget* parent = nullptr);

    // The label of the first constructor, else null.
    QLabel* label() const { return label_; }
    QWidget* leading() const { return leading_; }
    QWidget* control() const { return control_; }

    // A wrapped label in the caption font and the secondary colour.
    static QLabel* note(const QString& text);

  private:
    QLabel* label_ = nullptr;
    QWidget* leading_;
    QWidget* control_;
};

}  // namespace drovane
