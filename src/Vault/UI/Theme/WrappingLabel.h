#pragma once
// A label of plain text that asks for one line at its natural width but takes any width it is given, wrapping at
// word boundaries and, where one word is wider than the line, anywhere inside it: its height follows its width, and
// it never makes its container wider than that container is. With a line limit it stops after that many lines, the
// last one ending in an ellipsis where the text goes on, and the whole text then in its tooltip. Text colour from its
// palette (WindowText).

#include <QWidget>

namespace drovane {

class WrappingLabel : public QWidget {
    Q_OBJECT
  public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // At most `lines` lines (0, the default: no limit).
    void setLineLimit(int lines);
    // The text as drawn at the present width: all of it, or its first lines ending in an ellipsis.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QString text_;
    int lineLimit_ = 0;
};

}  // namespace drovane
