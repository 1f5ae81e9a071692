#pragma once
// The sidebar's inline row for a new category: a style button (the draft's look tile; it opens the style picker
// beside the row, and every pick changes the draft at once) and a name field ("Name, then Return"). Return hands
// the current draft to onCommit, Escape in the field calls onCancel; losing the focus changes nothing. The field
// takes the focus 0.12 s after the row is made (continuous clock) and again when the style picker closes. The row
// checks nothing: the sidebar trims the name and decides. Both callbacks run inside the field's key handling, so a
// caller that discards the row there must use deleteLater. Main thread only.

#include <QWidget>
#include <functional>

#include "Main/CategoryDraft.h"
#include "Session/Scheduler.h"

class QAbstractButton;
class QLineEdit;

namespace drovane {

class LookTile;

class CategoryDraftRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int height = 30;
    static constexpr double focusDelay = 0.12;

    CategoryDraftRow(CategoryDraft draft, Scheduler& scheduler, std::function<void(const CategoryDraft&)> onCommit,
                     std::function<void()> onCancel, QWidget* parent = nullptr);

    const CategoryDraft& draft() const { return draft_; }
    QLineEdit* nameField() const { return nameField_; }
    QAbstractButton* styleButton() const { return styleButton_; }
    LookTile* tile() const { return tile_; }

    // The style picker beside the row (nothing while the row is not on screen).
    void chooseStyle();

  signals:
    void draftChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setLook(const QString& iconName, const QString& colorName);

    CategoryDraft draft_;
    std::function<void(const CategoryDraft&)> onCommit_;
    std::function<void()> onCancel_;
    QAbstractButton* styleButton_;
    LookTile* tile_;
    QLineEdit* nameField_;
    ScheduledCall focusCall_;
};

}  // namespace drovane
