#pragma once
// A handle that moves its window like a title bar: pressing and then moving the pointer a few points hands the move
// to the window manager; a double-click maximises the window or restores it. The move starts on motion, not on the
// press, because once the window manager holds the pointer the second click of a double-click never arrives. It
// has no content and no size of its own; controls laid over it keep their clicks.

#include <QPoint>
#include <QWidget>
#include <optional>

namespace drovane {

class WindowDragArea : public QWidget {
    Q_OBJECT
  public:
    // How far (in points, either axis) the pointer must travel with the button held before the window moves.
    static constexpr int moveThreshold = 3;

    explicit WindowDragArea(QWidget* parent = nullptr);

    // Whether the last press led to a move handed to the window manager (false where none supports it).
    bool lastMoveStarted() const { return lastMoveStarted_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    std::optional<QPointF> pressedAt_;  // global position of a left press that has not moved the window yet
    bool lastMoveStarted_ = false;
};

}  // namespace drovane
