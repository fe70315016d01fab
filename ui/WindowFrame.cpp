// The frame around a top-level window.
#include "ui/WindowFrame.h"

#include <QWindow>

#include "ui/ShellRules.h"

namespace marrowick {

QMargins FrameMargins(QWidget& window) {
    window.winId();  // makes the native window where there is none yet
    const QWindow* handle = window.windowHandle();
    const QMargins reported = handle ? handle->frameMargins() : QMargins();
    return reported.isNull() ? kDesignFrame : reported;
}

}  // namespace marrowick
