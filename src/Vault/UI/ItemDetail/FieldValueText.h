#pragma once
// The value of a field row: plain text that wraps at word breaks, and anywhere inside a word too long for a line (a
// key, a user name without blanks), selectable with the pointer. With a line limit it shows at most that many
// lines, the last one ending in an ellipsis when the value goes on; without one it grows to show the whole value.
// Its height follows its width (height for width). Wheel turns pass on to the page. Main thread only.

#include <QTextEdit>

namespace drovane {

class FieldValueText : public QTextEdit {
    Q_OBJECT
  public:
    explicit FieldValueText(QWidget* parent = nullptr);

    // `lineLimit` 0 means no limit.
    void setValue(const QString& text, int lineLimit);
    QString text() const { return text_; }
    int lineLimit() const { return lineLimit_; }
    // What the field shows at its present width: the value, or its first lines ending in an ellipsis.
    QString shownText() const { return shown_; }
    bool isElided() const { return shown_ != text_; }
    // How many lines the value takes at `width`, before any limit.
    int lineCountAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The shown text changed between the whole value and a shortened one.
    void elisionChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QString shownAt(int width) const;
    // Shows what fits the present width, where that changed.
    void layOut();
    // Forgets what was measured and shown (a new value, limit or font) and lays out again.
    void layOutAnew();

    QString text_;
    QString shown_;
    int lineLimit_ = 0;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

}  // namespace drovane
