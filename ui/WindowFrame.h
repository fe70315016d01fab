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

// Puts `dialog` where a dialog of `owner` opens: on the monitor nearest to
// `owner`, centred horizontally a third of the spare height down, and no
// larger than that monitor's available area (Qt's preferred sizes are larger
// than small or highly scaled screens, and a dialog reaching off them hides
// its buttons).
void PlaceDialog(QWidget& dialog, const QWidget& owner);

}  // namespace marrowick
