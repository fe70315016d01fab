#pragma once

// The frame around a top-level window, which placing it on screen must count.

#include <QMargins>
#include <QWidget>

namespace marrowick {

// The frame that the window system puts around the window `window`, as it
// reports it; the design system's frame while it has reported none, as some
// systems do until the window is first shown. Creates the window's native
// window, which some systems frame at once.
QMargins FrameMargins(QWidget& window);

}  // namespace marrowick
