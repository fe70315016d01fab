// Start-up and end of the application, with the guard around every event.
#include "ui/StartUp.h"

#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "conversion/Failures.h"
#include "ui/Help.h"
#include "ui/ShellRules.h"
#include "ui/WindowFont.h"
#include "ui/main.h"

namespace marrowick {
namespace {

#include "ui/icons/MAINICON.xpm"

// The kind of a failure as its type is named in code.
QString KindOf(const std::exception& failure) {
    const char* name = typeid(failure).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    if (status == 0 && readable) return QString::fromLocal8Bit(readable.get());
#endif
    return QString::fromLocal8Bit(name);
}

void ShowStartUpFailure(const std::exception& failure) {
    const ConversionFailure* conversion = dynamic_cast<const ConversionFailure*>(&failure);
    const QString message = conversion
                                ? MessageText(conversion->Message(), conversion->Encoding())
                                : MessageText(failure.what(), MessageEncoding::SystemCodePage);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    QStringLiteral("Exception %1: %2").arg(KindOf(failure), message),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void KeepToolkitSettingsAway() {
#if !defined(_WIN32) && !defined(__APPLE__)
    // Qt's file dialog reads its history from a user settings file when it is
    // built (it would write it when destroyed, which the main window never
    // lets happen). Under a path that can never be a folder every read finds
    // nothing and every write is refused. The registry and the macOS
    // preferences have no such path; there the dialogs read what other Qt
    // programs stored and still write nothing (the registry key that reading
    // creates is removed again: SettingsKeysKeptAsFound).
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
#endif
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    KeepToolkitSettingsAway();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = true;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

int RunApplication(const WindowMakers& makers) {
    static char programName[] = "marrowick";
    int argc = 1;
    char* argv[] = {programName, nullptr};

    GuardedApplication application(argc, argv);
    SetApplicationTitle(
        ApplicationTitleFor(QCoreApplication::applicationFilePath(), PathStyle::Slash));
    QApplication::setWindowIcon(QIcon(QPixmap(MAINICON)));
#ifdef _WIN32
    // Dialogs and message boxes in the system's face, or a sans serif one.
    QApplication::setFont(SystemFontOrSans(QApplication::font()));
#endif

    std::unique_ptr<TForm1> mainWindow;
    std::unique_ptr<TForm2> helpWindow;
    try {
        mainWindow = makers.mainWindow ? makers.mainWindow() : std::make_unique<TForm1>();
        Form1 = mainWindow.get();
        helpWindow = makers.helpWindow ? makers.helpWindow() : std::make_unique<TForm2>();
        Form2 = helpWindow.get();
    } catch (const std::exception& failure) {
        Form1 = nullptr;
        Form2 = nullptr;
        ShowStartUpFailure(failure);
        return 1;
    }

    mainWindow->show();
    const int code = QApplication::exec();

    Form2 = nullptr;
    Form1 = nullptr;
    return code;
}

}  // namespace marrowick
