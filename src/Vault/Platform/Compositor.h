#pragma once
// Whether a compositing manager draws the screen. Without one (plain X11 desktops, many remote sessions) the
// transparent parts of a window show black, so floating windows with rounded corners cut themselves to their outline
// instead of relying on transparency, and have no room for a soft shadow. On X11 the answer is whether some client
// owns the selection _NET_WM_CM_S<screen>; on other platforms (Wayland, off-screen) windows are always composited.
// Asked afresh at each call (one round trip to the X server); main thread only.

namespace drovane::Compositor {

bool isActive();

}  // namespace drovane::Compositor
