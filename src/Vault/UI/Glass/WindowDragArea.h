#pragma once
// A handle that moves its window like a title bar: a press starts the window manager's own move, a double-click
// maximises the window or restores it. It has no content and no size of its own; controls laid over it keep their
// clicks.

#include <QWidget>

namespace drovane {

class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget* parent = nullptr);

    // Whether the last press handed a move to the window manager (false where none supports it).
    bool lastMoveStarted() const { return lastMoveStarted_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool lastMoveStarted_ = false;
};

}  // namespace drovane
