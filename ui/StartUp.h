#pragma once

#include <QApplication>

namespace marrowick {

// The application object. Every window event runs under its guard: a failure
// that leaves an event handler is shown by ShowFailure and the event loop
// goes on. Qt reads and writes no settings file of its own while it exists.
class GuardedApplication : public QApplication {
    Q_OBJECT
  public:
    // `argc` and `argv` are handed to Qt; the application passes only its
    // program name, so no command-line option reaches Qt.
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The whole application: title and icon, the main window and then the hidden
// help window, the event loop, and the end. Reads no command line. Returns
// the exit code: 0 after the main window is closed, 1 when the windows
// cannot be created.
int RunApplication();

}  // namespace marrowick
