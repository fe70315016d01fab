// Runs the application's own start-up, checks the state it shows the user,
// closes the main window as the user would, and checks the exit code.
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>

#include "ui/Help.h"
#include "ui/StartUp.h"
#include "ui/main.h"

namespace {

int failures = 0;
bool checked = false;

void Expect(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

void CheckAndClose() {
    using namespace marrowick;
    checked = true;
    Expect(Form1 != nullptr && Form1->isVisible(), "the main window is shown");
    Expect(Form2 != nullptr && !Form2->isVisible(), "the help window exists, hidden");
    Expect(Form1 && Form1->ComboBox1->hasFocus(), "the base-unit box has the focus");
    Expect(Form1 && Form1->ComboBox1->currentText() == QStringLiteral("100"), "the box shows 100");
    Expect(ApplicationTitle() == QStringLiteral("ui_startup_test"),
           "the title comes from the executable's name");
    Expect(!QApplication::windowIcon().pixmap(32, 32).isNull(), "the application has its icon");
    if (Form1) Form1->close();
}

void ScheduleCheck() {
    // Runs once the event loop runs, after the main window has been shown.
    QTimer::singleShot(0, [] {
        if (marrowick::Form1 && !marrowick::Form1->isActiveWindow()) {
            QTimer::singleShot(100, CheckAndClose);
        } else {
            CheckAndClose();
        }
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(ScheduleCheck)

int main(int, char**) {
    const int code = marrowick::RunApplication();
    Expect(code == 0, "exit code 0 after the main window is closed");
    Expect(checked, "the start-up was checked");
    return failures == 0 ? 0 : 1;
}
