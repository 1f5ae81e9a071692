#pragma once
// Cuts a top-level window to an outline when the screen is not composited, where the window's transparent pixels
// would show black; a composited screen shows them as they are, so the cut is removed there.

class QPainterPath;
class QWidget;

namespace drovane::WindowShape {

// Without compositing, restricts `window` to the pixels inside `outline` (in the window's coordinates); with
// compositing, lifts any such restriction.
void fit(QWidget* window, const QPainterPath& outline, bool composited);

}  // namespace drovane::WindowShape
