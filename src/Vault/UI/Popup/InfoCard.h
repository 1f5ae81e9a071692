#pragma once
// The content of a text bubble: the info glyph (14 points, accent) beside the text in the body font, wrapped to a
// fixed width, padded 12 points. A click anywhere on it calls onDone. It draws no background of its own.

#include <QWidget>
#include <functional>

class QLabel;

namespace drovane {

class InfoCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 12;

    InfoCard(const QString& text, double width, std::function<void()> onDone, QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* label_;
    int width_;
    std::function<void()> onDone_;
};

}  // namespace drovane
