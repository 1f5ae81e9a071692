#pragma once
// One summary card of the Overview page: an icon and title in the card's colour, a large value (shrinking to 0.8
// before it is cut), a caption of at most two lines unless set otherwise (ending in an ellipsis, never cut through; as
// many as it needs for a card that must show it whole), an optional notice under it (whole, in the primary colour) and
// an optional footer at the bottom, on a card at least 116 points high inside its padding. With an action the whole
// card is a button (hover emphasis in the colour) that runs it; without one it is a bare card that ignores clicks.
// Fixed for its life.

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

#include "UI/Icons/Codicon.h"

namespace drovane {

class CardButton;
class ElidedLabel;
class WrappingLabel;

class SummaryCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr int padding = 16;
    static constexpr int minimumContentHeight = 116;

    SummaryCard(const QString& title, Codicon icon, const QColor& color, const QString& value, const QString& caption,
                const std::optional<QString>& footer, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString value() const;
    ElidedLabel* valueLabel() const { return value_; }
    QString caption() const;
    WrappingLabel* captionLabel() const { return caption_; }
    // The most lines the caption shows, 2 unless set (0: as many as it needs; the card grows with them).
    void setCaptionLines(int lines);
    // Shows `text` whole under the caption (the card grows with it); none by default.
    void setNotice(const QString& text);
    // Null until a notice is set.
    WrappingLabel* noticeLabel() const { return notice_; }
    // Absent when the card has none.
    std::optional<QString> footer() const;
    QColor color() const { return color_; }
    // The card's button; null for a card without an action.
    CardButton* button() const { return button_; }

  private:
    QString title_;
    QColor color_;
    ElidedLabel* value_;
    WrappingLabel* caption_;
    WrappingLabel* notice_ = nullptr;
    ElidedLabel* footer_ = nullptr;
    CardButton* button_ = nullptr;
};

}  // namespace drovane
