#pragma once
// A row of a settings section: a label at the leading edge and its control after it, centred vertically, as a
// grouped form lays out a labelled control. A control that grows (a text field) takes the rest of the row; one that
// does not (a button, a toggle) sits at the trailing edge. Main thread only.

#include <QWidget>

class QLabel;

namespace drovane {

class LabelledRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int spacing = 12;
    static constexpr int minimumHeight = 24;

    // Takes `control` (and each of `more`, placed after it 8 points apart).
    LabelledRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
    LabelledRow(const QString& label, QWidget* control, std::initializer_list<QWidget*> more,
                QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    // For a label that wraps (an explanatory note beside a button): the label takes the room the control leaves,
    // wrapping only when it must.
    void letLabelTakeTheRoom();
    QWidget* control() const { return control_; }

  private:
    QLabel* label_;
    QWidget* control_;
};

}  // namespace drovane
