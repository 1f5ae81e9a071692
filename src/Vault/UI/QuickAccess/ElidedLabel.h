#pragma once
// A one-line label that asks for the width of its whole text but takes less when its neighbours need the room,
// shortening the text with an ellipsis where `mode` puts it. text() is always the whole text.

#include <QWidget>

namespace drovane {

class ElidedLabel : public QWidget {
    Q_OBJECT
  public:
    ElidedLabel(Qt::TextElideMode mode, Qt::Alignment alignment, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // The text as painted at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Qt::TextElideMode mode_;
    Qt::Alignment alignment_;
    QString text_;
    QColor color_;
};

}  // namespace drovane
