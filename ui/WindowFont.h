#pragma once

// The font of both windows' controls.

#include <QFont>

namespace marrowick {

// The window font: the design's 11-pixel sans serif, or the closest face the
// host has.
QFont WindowFont();

// `system` (the font the system gives dialogs and message boxes) where it is
// drawn in its own face; else the same size in the first sans serif face
// the host has of a short list. Wine names a face it lacks, and the toolkit
// then draws whatever face comes first, a serif one on a bare Wine.
QFont SystemFontOrSans(const QFont& system);

}  // namespace marrowick
