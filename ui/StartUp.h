#pragma once

// Start-up and end of the application.

#include <QApplication>
#include <functional>
#include <memory>

namespace marrowick {

class TForm1;
class TForm2;

// The application object. Every window event runs under its guard: a failure
// that leaves an event handler is shown by ShowFailure and the event loop
// goes on. Where Qt's settings are files, Qt reads none of its own while it
// exists; nowhere does it write any (see TForm1's file dialogs).
class GuardedApplication : public QApplication {
    Q_OBJECT
  public:
    // `argc` and `argv` are handed to Qt; the application passes only its
    // program name, so no command-line option reaches Qt.
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// How start-up makes its two windows. An empty maker makes the window as
// designed; tests hand in makers that fail, as a browser component that
// cannot be created would.
struct WindowMakers {
    std::function<std::unique_ptr<TForm1>()> mainWindow;
    std::function<std::unique_ptr<TForm2>()> helpWindow;
};

// The whole application: title and icon, the main window and then the hidden
// help window, the event loop, and the end. Reads no command line. Returns
// the exit code: 0 after the main window is closed; 1 when the windows
// cannot be made, after a box titled "Application Error" has named the
// failure, and without the main window ever being shown.
int RunApplication(const WindowMakers& makers = {});

}  // namespace marrowick
