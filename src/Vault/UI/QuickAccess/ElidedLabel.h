#pragma once
// A one-line label that asks for the width of its whole text but takes less when its neighbours need the room,
// shortening the text with an ellipsis where `mode` puts it. With a shrink limit below 1 it first draws the text
// smaller, down to that fraction of its font size, and cuts it only when that is not enough (a large figure stays
// whole in a narrow card as long as it can). text() is always the whole text; while it is cut short, it is also the
// tooltip. Assistive technology sees a label with the whole text (AccessibleElidedLabel).

#include <QPointer>
#include <QWidget>
#include <optional>

#include "UI/Theme/LiveColor.h"

namespace drovane {

class ElidedLabel : public QWidget {
    Q_OBJECT
  public:
    ElidedLabel(Qt::TextElideMode mode, Qt::Alignment alignment, QWidget* parent = nullptr);

    QString text() const { return text_; }
    Qt::Alignment alignment() const { return alignment_; }
    void setText(const QString& text);
    // The text's colour (a theme colour as its function follows the palette); without one, the palette's text colour
    // of the moment.
    void setColor(std::optional<LiveColor> color);
    // The smallest fraction of the font size the text may shrink to before it is cut; 1 (never shrink) at first.
    void setShrinkLimit(double scale);
    // The font and text as painted at the current width.
    QFont shownFont() const;
    QString shownText() const;
    // Whether the text is cut short at the current width.
    bool isElided() const { return shownText() != text_; }
    // The widget whose tooltip tells the whole text while it is cut short: the label itself, unless a row that takes
    // the pointer's events for its label names itself here.
    void setToolTipHolder(QWidget* holder);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void showWholeTextWhenCut();

    Qt::TextElideMode mode_;
    Qt::Alignment alignment_;
    QString text_;
    std::optional<LiveColor> color_;
    double shrinkLimit_ = 1;
    QPointer<QWidget> toolTipHolder_;
};

}  // namespace drovane
