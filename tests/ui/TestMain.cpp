// Runs the window tests inside the application object that the application
// itself uses, so failures pass through the same event guard.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "ui/ShellRules.h"
#include "ui/StartUp.h"
#include "ui/main.h"

namespace marrowick::test {
QString homeDirectory;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // A fresh, empty home for every process: a test shows that nothing is
    // written there. The font cache is the system's and goes elsewhere.
    QTemporaryDir home;
    QTemporaryDir cache;
    if (!home.isValid() || !cache.isValid()) return 2;
    marrowick::test::homeDirectory = home.path();
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());

    static char programName[] = "marrowick_ui_tests";
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    marrowick::GuardedApplication application(qtArgc, qtArgv);
    marrowick::SetApplicationTitle(marrowick::ApplicationTitleFor(
        QCoreApplication::applicationFilePath(), marrowick::PathStyle::Slash));
    return RUN_ALL_TESTS();
}
