// The floor: a bare Qt Widgets program that shows one empty window of the
// main window's size.
#include <QApplication>
#include <QWidget>

int main(int, char**) {
    static char programName[] = "bare";
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    QWidget window;
    window.resize(293, 145);
    window.show();
    return QApplication::exec();
}
