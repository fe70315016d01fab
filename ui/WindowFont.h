#pragma once

// The font of both windows' controls.

#include <QFont>

namespace marrowick {

// The window font: the design's 11-pixel sans serif, or the closest face the
// host has.
QFont WindowFont();

}  // namespace marrowick
