#pragma once
// A short status in a colour: an optional 13-point glyph and a one-line text, both in that colour, in the caption
// font. Main thread only.

#include <QWidget>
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
    void setStatus(std::optional<Codicon> glyph, const QString& text, const QColor& color);

    QString text() const;
    std::optional<Codicon> glyph() const;
    QColor color() const { return color_; }
    QLabel* textLabel() const { return text_; }

  private:
    Icon* icon_;
    QLabel* text_;
    QColor color_;
};

}  // namespace drovane
