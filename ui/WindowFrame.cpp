// The frame around a top-level window.
#include "ui/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "ui/ShellRules.h"

namespace marrowick {

// Dialogs are placed by outer rectangle: the measured frame is added to the client size, then
// taken off again before resizing.
QMargins FrameMargins(QWidget& window) {
    window.winId();  // makes the native window where there is none yet
    const QWindow* handle = window.windowHandle();
    const QMargins reported = handle ? handle->frameMargins() : QMargins();
    // All-zero margins count as unreported, so a frameless window gets kDesignFrame too.
    return reported.isNull() ? kDesignFrame : reported;
}

void PlaceDialog(QWidget& dialog, const QWidget& owner) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> monitors;
    for (const QScreen* screen : screens) monitors.append(screen->geometry());
    const qsizetype monitor = NearestMonitor(owner.frameGeometry(), monitors);
    if (monitor < 0) return;
    const QMargins frame = FrameMargins(dialog);
    // The resize() below sets WA_Resized, so a dialog placed again starts from its current size,
    // not the hint.
    const QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
    const QRect outer = DialogGeometry(size.grownBy(frame), monitors[monitor],
                                       screens[monitor]->availableGeometry());
    // resize() takes the client size, move() the frame's corner: with 4-pixel sides, outer width
    // 300 becomes 292.
    dialog.resize(outer.size().shrunkBy(frame));
    dialog.move(outer.topLeft());
}

}  // namespace marrowick
