#pragma once
// A short status in a colour: an optional 13-point glyph and a one-line text, both in that colour, in the caption
// font. The colour is asked of its source again when the palette changes, so it follows the appearance. Main thread
// only.

#include <QWidget>
#include <functional>
#include <optional>

#include "UI/Icons/Codicon.h"

class QLabel;

namespace drovane {

class Icon;

class StatusLine : public QWidget {
    Q_OBJECT
  public:
    static constexpr int glyphSize = 13;

    explicit StatusLine(QWidget* parent = nullptr);

    // Absent glyph: the text alone.
    void setStatus(std::optional<Codicon> glyph, const QString& text, std::function<QColor()> color);

    QString text() const;
    std::optional<Codicon> glyph() const;
    // The colour shown now.
    QColor color() const;
    QLabel* textLabel() const { return text_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    Icon* icon_;
    QLabel* text_;
    std::function<QColor()> color_;
};

}  // namespace drovane
