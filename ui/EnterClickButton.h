#pragma once

// A push button that Return and the keypad's Enter click.

#include <QKeyEvent>
#include <QPushButton>

namespace marrowick {

// A push button that Return and the keypad's Enter click while it has the
// focus, as Space does. Qt gives Enter only to default buttons, and these
// windows have none on purpose: Enter in a box or a table must not act.
class EnterClickButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            QPushButton::keyPressEvent(event);
            return;
        }
        // A held key clicks once, as a held Space does.
        if (!event->isAutoRepeat()) click();
    }
};

}  // namespace marrowick
