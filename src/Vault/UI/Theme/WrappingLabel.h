#pragma once
// A label of plain text that asks for one line at its natural width but takes any width it is given, wrapping at
// word boundaries and, where one word is wider than the line, anywhere inside it: its height follows its width, and
// it never makes its container wider than that container is. Text colour from its palette (WindowText).

#include <QWidget>

namespace drovane {

class WrappingLabel : public QWidget {
    Q_OBJECT
  public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QString text_;
};

}  // namespace drovane
