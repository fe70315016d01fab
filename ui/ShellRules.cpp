// The window rules that need no screen: title, help page path, placement.
#include "ui/ShellRules.h"

#include <algorithm>

namespace marrowick {
namespace {

bool IsSeparator(QChar c, PathStyle style) {
    return style == PathStyle::Backslash ? c == u'\\' : c == u'/';
}

}  // namespace

QString ApplicationTitleFor(const QString& executablePath, PathStyle style) {
    // Stops at 0 when the path holds no separator, so the whole path is then taken as the file
    // name.
    qsizetype start = executablePath.size();
    while (start > 0 && !IsSeparator(executablePath[start - 1], style)) --start;
    QString title = executablePath.mid(start);
    const qsizetype dot = title.indexOf(u'.');
    if (dot >= 0) title.truncate(dot);
    // The first character keeps its case: "convert.exe" gives "convert", not "Convert".
    if (title.size() > 1) title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString HelpPagePathFor(const QString& executablePath, PathStyle style) {
    // i counts from 1, 0 when the path has no separator (nor drive colon).
    qsizetype i = executablePath.size();
    const auto endsDirectory = [&](QChar c) {
        return IsSeparator(c, style) || (style == PathStyle::Backslash && c == u':');
    };
    while (i > 0 && !endsDirectory(executablePath[i - 1])) --i;

    // In "C:\Tools\conv.exe" i is 9 and the separator before it follows "s", so 8 characters are
    // kept. In "C:\conv.exe" i is 3 and the separator follows the colon, so all 3 stay and a
    // second separator is added below. Testing i > 1 first keeps the index i - 2 in range.
    qsizetype directoryLength = i;
    if (i > 1 && IsSeparator(executablePath[i - 1], style) &&
        !endsDirectory(executablePath[i - 2])) {
        directoryLength = i - 1;
    }
    const QChar separator = style == PathStyle::Backslash ? u'\\' : u'/';
    return executablePath.left(directoryLength) + separator + QStringLiteral("help.html");
}

QPoint FitOnScreen(QPoint designed, QSize outerSize, QRect available) {
    QPoint place = designed;
    // One past the last column, unlike QRect::right(), which is one less for historical reasons.
    const int right = available.x() + available.width();
    const int bottom = available.y() + available.height();
    if (place.x() + outerSize.width() > right) place.setX(right - outerSize.width());
    if (place.y() + outerSize.height() > bottom) place.setY(bottom - outerSize.height());
    // The left and top edges come last so that they win: a window 1000 wide in an area 800 wide
    // from 0 is first moved to -200, then back to 0.
    place.setX(std::max(place.x(), available.x()));
    place.setY(std::max(place.y(), available.y()));
    return place;
}

QRect FitInside(QRect outer, QRect available) {
    const QSize size = outer.size().boundedTo(available.size());
    return {FitOnScreen(outer.topLeft(), size, available), size};
}

qsizetype NearestMonitor(QRect window, const QList<QRect>& monitors) {
    qsizetype best = -1;
    long long bestArea = 0;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const QRect overlap = window.intersected(monitors[i]);
        const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
        // Strictly greater, so the earlier monitor wins a tie and one without overlap is never
        // chosen here.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0) return best;

    // Overlapping none: the monitor with the shortest gap to the window.
    long long bestGap = 0;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const QRect& m = monitors[i];
        // At most one difference is positive; 0 means the two share columns. A monitor ending at
        // column 1919 and a window starting at 2000 give 81. Squared distances suffice, as they
        // are only compared.
        const long long dx = std::max({0, m.left() - window.right(), window.left() - m.right()});
        const long long dy = std::max({0, m.top() - window.bottom(), window.top() - m.bottom()});
        const long long gap = dx * dx + dy * dy;
        if (best < 0 || gap < bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    return best;
}

QPoint MonitorRulePosition(QRect window, QRect windowMonitor, QRect mainMonitor) {
    if (windowMonitor == mainMonitor) return window.topLeft();
    QPoint place = mainMonitor.topLeft() + (window.topLeft() - windowMonitor.topLeft());
    const int right = mainMonitor.x() + mainMonitor.width();
    const int bottom = mainMonitor.y() + mainMonitor.height();
    // Only the right and bottom edges are corrected.
    if (place.x() + window.width() > right) place.setX(right - window.width());
    if (place.y() + window.height() > bottom) place.setY(bottom - window.height());
    // A window larger than the monitor can still start left of or above it; TForm2::PlaceOnMonitor
    // passes the result through FitInside.
    return place;
}

QPoint DialogPosition(QSize dialogSize, QRect monitor) {
    return {monitor.x() + (monitor.width() - dialogSize.width()) / 2,
            monitor.y() + (monitor.height() - dialogSize.height()) / 3};
}

QRect DialogGeometry(QSize outerSize, QRect monitor, QRect available) {
    // Shrunk before placing, so that the centring uses the size the dialog will really have.
    const QSize size = outerSize.boundedTo(available.size());
    return FitInside({DialogPosition(size, monitor), size}, available);
}

}  // namespace marrowick
