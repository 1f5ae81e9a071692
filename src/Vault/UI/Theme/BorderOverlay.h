#pragma once
// A border drawn over a widget's content: a rounded outline of `width` inside the parent's rectangle, following
// the parent's size, invisible to the mouse so clicks reach the content beneath. With an `outside` colour the
// corners beyond the outline are painted in it too, so content that fills the parent looks clipped to the shape
// when `outside` is the colour behind the parent.

#include <QColor>
#include <QWidget>
#include <functional>

namespace drovane {

class BorderOverlay : public QWidget {
    Q_OBJECT
public:
    // `color` is asked at each paint, so the border follows the appearance.
    BorderOverlay(QWidget* parent, double radius, double width, std::function<QColor()> color,
                  std::function<QColor()> outside = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    double width_;
    std::function<QColor()> color_;
    std::function<QColor()> outside_;
};

}  // namespace drovane
