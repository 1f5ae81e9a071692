#pragma once
// One section of a settings page in the grouped form style: its title above a card that holds the section's rows,
// a hairline between neighbouring rows, and an optional note in the secondary colour below the card. Rows can be
// hidden and shown; the rules between them follow. Main thread only.

#include <QWidget>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace drovane {

class SettingsSection : public QWidget {
    Q_OBJECT
  public:
    // An empty `title` shows no title line.
    explicit SettingsSection(const QString& title, QWidget* parent = nullptr);

    // Appends a row; a row is any widget, laid out at the card's full width.
    void addRow(QWidget* row);
    // Shows `row` (added before) or hides it, together with the rule above it.
    void setRowVisible(QWidget* row, bool visible);
    // The note below the card; an empty text hides it.
    void setNote(const QString& note);

    QLabel* titleLabel() const { return title_; }
    QLabel* noteLabel() const { return note_; }

  private:
    void updateRules();

    QLabel* title_;
    QVBoxLayout* rowsLayout_;
    QLabel* note_;
    std::vector<std::pair<QWidget*, QWidget*>> rows_;  // each row with the rule above it (null for the first)
};

}  // namespace drovane
