#pragma once

// The window rules that need no screen: title, help page path, placement.

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace marrowick {

// How a path names its folders: the backslash-and-colon form of the design
// system, or the form of a host whose only separator is "/".
enum class PathStyle { Backslash, Slash };

// The application title: what follows the last separator of the executable's
// path, cut before its first ".", every character but the first lower-cased.
// "C:\Tools\CONVERT.V2.EXE" gives "Convert".
QString ApplicationTitleFor(const QString& executablePath, PathStyle style);

// The help page beside the executable. A separator that ends the directory is
// dropped unless it follows a drive colon or another separator, so
// "C:\conv.exe" gives "C:\\help.html" and a share keeps its leading "\\".
QString HelpPagePathFor(const QString& executablePath, PathStyle style);

// Where a window of `outerSize` opens when designed at `designed`: there when
// it fits in `available`, otherwise moved just enough to lie inside it (to its
// top-left corner when it is larger than the area).
QPoint FitOnScreen(QPoint designed, QSize outerSize, QRect available);

// A window's outer rectangle made to lie wholly inside `available`: kept
// where it fits; otherwise shrunk to the area's size where it is larger, then
// moved as FitOnScreen moves it.
QRect FitInside(QRect outer, QRect available);

// The frame of the design system: a 4-pixel sizing border and a 19-pixel
// title bar. It stands in for a frame that the window system has not yet
// reported, as before a window's first showing.
inline constexpr QMargins kDesignFrame{4, 23, 4, 4};

// Index in `monitors` of the monitor nearest to `window`: the one it overlaps
// most, or, overlapping none, the closest one. -1 when there is no monitor.
qsizetype NearestMonitor(QRect window, const QList<QRect>& monitors);

// The help window's position when it is shown: unchanged on the main window's
// monitor; otherwise moved to that monitor at the same offset from its
// top-left corner, then pulled back over its right and bottom edges.
QPoint MonitorRulePosition(QRect window, QRect windowMonitor, QRect mainMonitor);

// A file dialog's place on the main window's monitor: centred horizontally,
// its top a third of the spare height below the monitor's top.
QPoint DialogPosition(QSize dialogSize, QRect monitor);

// A file dialog's outer rectangle: no larger than the monitor's `available`
// area, placed by DialogPosition on `monitor`, then kept inside that area.
QRect DialogGeometry(QSize outerSize, QRect monitor, QRect available);

}  // namespace marrowick
