#pragma once
// A one-line label that shrinks its font, down to `minimumScale` of its size, before it cuts the text with an
// ellipsis: a large figure stays whole in a narrow card as long as it can. text() is always the whole text.

#include <QWidget>

namespace drovane {

class FittingLabel : public QWidget {
    Q_OBJECT
  public:
    FittingLabel(const QFont& font, double minimumScale, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // The font and text as painted at the current width.
    QFont shownFont() const;
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont font_;
    double minimumScale_;
    QString text_;
    QColor color_;
};

}  // namespace drovane
