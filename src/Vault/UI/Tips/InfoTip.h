#pragma once
// A tiny info glyph placed beside a label that opens a text bubble (288 points wide) with an explanation when
// clicked. The glyph turns from the secondary to the accent colour while hovered (ease-out, 0.12 s); its tooltip is
// "What is this?" beside the label a person sees, while its accessible name is the question it answers, naming what
// it explains ("What is the authenticator key?"), since a screen reader may read it away from the label; the
// explanation is its accessible description.

#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class InfoTip : public AnimatedButton {
    Q_OBJECT
public:
    static constexpr int width = 16;
    static constexpr int height = 14;
    static constexpr int glyphSize = 12;
    static constexpr double bubbleWidth = 288;

    InfoTip(const QString& question, const QString& text, QWidget* parent = nullptr);

    QString explanation() const { return text_; }
    QColor glyphColor() const;
    QSize sizeHint() const override { return {width, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace drovane
